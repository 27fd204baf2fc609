// Black generation: the graph of the GCR tab and the editor the host opens with
// Choose_Plugin_Data mode 12.
//
// The graph shows, for a neutral grey from paper (0) to full black (255), how much black
// ink stays and how much each colour ink (cyan, magenta and yellow alike) takes over under
// the UCR settings X1, Y1, X2, Y2, with the colour inks held to the total ink limit the way
// the separation holds them. The editor edits the six UCR values of a working set with the
// graph redrawn at every change.
#pragma once

#include <functional>
#include <string>

#include "color/ink_curves.h"
#include "platform/graphics/bitmap.h"
#include "platform/ui/ui.h"

namespace zezivo {

class Module;

// The two amounts the graph draws for grey level g (0..255).
struct TBlackSplit {
  int Black;   // the black ink that stays
  int Colour;  // each of cyan, magenta and yellow, after the ink limit
};
TBlackSplit BlackSplitAt(const InkCurves& curves, int grey);

// Colours of the graph's traces.
inline constexpr TColor kBlackTraceColour = clBlack;
inline constexpr TColor kColourTraceColour = ColorFromRGB(0, 160, 220);

// The graph at width × height on white: a light grid, the axes labelled "Grey" (across,
// 0..255) and "Ink" (up, 0..255), the black trace and the colour trace, a legend, and the
// UCR mode's name. Sizes below 40 × 40 give a blank picture of that size.
TBitmap BlackGenerationGraph(const TUcrSettings& ucr, int width, int height);

// The UCR mode names, by mode.
inline constexpr const char* kUcrModeNames[] = {"Under Color Removal", "Black Generation"};

// The presets of the GCR tab by the names the editor lists them under.
struct TUcrPreset {
  const char* Button;      // the GCR tab's radio button
  const char* Caption;     // its caption
  const char* EditorName;  // the editor's name for it
  double X1, Y1, X2, Y2;
};
inline constexpr TUcrPreset kUcrPresets[] = {
    {"rnoucr", "None", "No BG ( K only)", 1.0, 0.5, 1.0, 0.0},
    {"rNormalUCR", "Standard", "Standard Mode", 0.4, 0.5, 0.7, 1.0},
    {"rLightUCR", "Light", "Light BG (small CMY)", 0.6, 0.5, 0.8, 0.6},
    {"rHeavyUCR", "Total", "Total BG (all CMY, no K)", 0.0, 0.5, 0.0, 1.0},
};
// Every preset has this UCR mode.
inline constexpr int32_t kUcrPresetMode = 1;

// Whether the record's curve values and mode are the preset's (the ink limit is not
// compared).
bool MatchesPreset(const TUcrSettings& ucr, const TUcrPreset& preset);
// The preset's curve values and mode with the record's ink limit.
TUcrSettings ApplyPreset(const TUcrSettings& ucr, const TUcrPreset& preset);

// The black-generation editor. It edits `ucr` (the UCR working set) in place while it is
// open; the caller keeps a copy to go back to when it is cancelled.
class Tfbgeditor : public TForm {
 public:
  explicit Tfbgeditor(TUcrSettings& ucr, TComponent* owner = nullptr);
  ~Tfbgeditor() override;

  TLabel* Label1 = Add<TLabel>(this, "Label1", 8, 12, 60, 16, {.Caption = "Preset:"});
  TComboBox* comboPreset = Add<TComboBox>(this, "comboPreset", 76, 8, 200, 21);
  TGroupBox* GroupBox1 = Add<TGroupBox>(this, "GroupBox1", 8, 40, 268, 196, {.Caption = "Curve"});
  TLabel* Label2 = Add<TLabel>(GroupBox1, "Label2", 10, 28, 120, 16, {.Caption = "Start (X1):"});
  TNumberEdit* editX1 = Add<TNumberEdit>(GroupBox1, "editX1", 150, 24, 100, 22);
  TLabel* Label3 =
      Add<TLabel>(GroupBox1, "Label3", 10, 56, 120, 16, {.Caption = "Curvature (Y1):"});
  TNumberEdit* editY1 = Add<TNumberEdit>(GroupBox1, "editY1", 150, 52, 100, 22);
  TLabel* Label4 = Add<TLabel>(GroupBox1, "Label4", 10, 84, 120, 16, {.Caption = "End (X2):"});
  TNumberEdit* editX2 = Add<TNumberEdit>(GroupBox1, "editX2", 150, 80, 100, 22);
  TLabel* Label5 = Add<TLabel>(GroupBox1, "Label5", 10, 112, 120, 16, {.Caption = "Amount (Y2):"});
  TNumberEdit* editY2 = Add<TNumberEdit>(GroupBox1, "editY2", 150, 108, 100, 22);
  TLabel* Label6 = Add<TLabel>(GroupBox1, "Label6", 10, 140, 120, 16, {.Caption = "Ink limit:"});
  TSpinEdit* spinLimit = Add<TSpinEdit>(GroupBox1, "spinLimit", 150, 136, 100, 22);
  TLabel* Label7 = Add<TLabel>(GroupBox1, "Label7", 10, 168, 80, 16, {.Caption = "Mode:"});
  TComboBox* comboMode = Add<TComboBox>(GroupBox1, "comboMode", 100, 164, 150, 21);
  TPaintBox* paintGraph = Add<TPaintBox>(this, "paintGraph", 288, 8, 300, 228);
  TButton* ButtonOK = Add<TButton>(this, "ButtonOK", 426, 248, 78, 25,
                                   {.Caption = "OK", .ModalResult = mrOk, .Default = true});
  TButton* ButtonCancel =
      Add<TButton>(this, "ButtonCancel", 510, 248, 78, 25,
                   {.Caption = "Cancel", .ModalResult = mrCancel, .Cancel = true});

  // The controls show the working set again (no change events reach it meanwhile).
  void ShowValues();
  void ValueChange(TComponent* Sender);
  void comboPresetChange(TComponent* Sender);
  void paintGraphPaint(TComponent* Sender);

 private:
  TUcrSettings& ucr_;
  bool showing_ = false;
};

// Choose_Plugin_Data mode 12: loads the current profile, keeps a copy of the UCR settings,
// opens the editor on the UCR working set; on OK the settings take the working set, else
// the copy is put back; frees the profile. True when the editor closed with OK.
bool EditBlackGeneration(Module& module);
// The editor on the module's UCR working set alone (the soft proof's "UCR / GCR": the window
// that opened it decides what becomes of the set); true when it closed with OK.
bool EditUcrWorking(Module& module);

}  // namespace zezivo
