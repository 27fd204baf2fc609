// "System Path Editor": the dialog that edits the system folders the host product and the
// driver share. Nothing is stored until "OK" is confirmed.
#pragma once

#include "platform/ui/ui.h"

namespace zezivo {

class SystemPaths;

// The controls are built by member initializers, which run in declaration order. Each group box
// must therefore stay above the labels and edits that name it as their parent. The pointers are
// public, and the form's handlers read and fill the edits through them.
class Tfpaths : public TForm {
 public:
  // `paths` must outlive the dialog.
  explicit Tfpaths(SystemPaths& paths, TComponent* owner = nullptr);
  // DestroyComponents is called in the destructor body, before the base class destructor runs, so
  // the handlers bound to `this` still refer to a whole Tfpaths while the controls go.
  ~Tfpaths() override;

  // The numbers are left, top, width and height inside the parent. This box ends at 8 + 92 = 100,
  // and the next starts 4 lower, at 104.
  TGroupBox* GroupBox1 =
      Add<TGroupBox>(this, "GroupBox1", 8, 8, 424, 92, {.Caption = "Work files"});
  // Rows are 24 apart. A label sits 4 below the top of its edit, which centres 13 units of text on
  // a box of 21: (21 - 13) / 2 = 4.
  TLabel* Label1 = Add<TLabel>(GroupBox1, "Label1", 8, 20, 80, 13, {.Caption = "Documents:"});
  TDirectoryEdit* dirDocumentDir =
      Add<TDirectoryEdit>(GroupBox1, "dirDocumentDir", 96, 16, 320, 21);
  TLabel* Label2 = Add<TLabel>(GroupBox1, "Label2", 8, 44, 80, 13, {.Caption = "Images:"});
  TDirectoryEdit* dirImageDir = Add<TDirectoryEdit>(GroupBox1, "dirImageDir", 96, 40, 320, 21);
  TLabel* Label3 = Add<TLabel>(GroupBox1, "Label3", 8, 68, 80, 13, {.Caption = "Layer Files"});
  TDirectoryEdit* dirEMFdir = Add<TDirectoryEdit>(GroupBox1, "dirEMFdir", 96, 64, 320, 21);

  // Four rows instead of three make this box 24 taller: 92 + 24 = 116.
  TGroupBox* GroupBox2 =
      Add<TGroupBox>(this, "GroupBox2", 8, 104, 424, 116, {.Caption = "System Files"});
  TLabel* Label4 = Add<TLabel>(GroupBox2, "Label4", 8, 20, 80, 13, {.Caption = "Profiles:"});
  TDirectoryEdit* dirProfiledir = Add<TDirectoryEdit>(GroupBox2, "dirProfiledir", 96, 16, 320, 21);
  TLabel* Label5 = Add<TLabel>(GroupBox2, "Label5", 8, 44, 80, 13, {.Caption = "Data Files:"});
  TDirectoryEdit* dirDatadir = Add<TDirectoryEdit>(GroupBox2, "dirDatadir", 96, 40, 320, 21);
  TLabel* Label6 = Add<TLabel>(GroupBox2, "Label6", 8, 68, 80, 13, {.Caption = "Cached:"});
  TDirectoryEdit* dirCacheDir = Add<TDirectoryEdit>(GroupBox2, "dirCacheDir", 96, 64, 320, 21);
  TLabel* Label7 = Add<TLabel>(GroupBox2, "Label7", 8, 92, 80, 13, {.Caption = "Temp Files:"});
  TDirectoryEdit* dirTempdir = Add<TDirectoryEdit>(GroupBox2, "dirTempdir", 96, 88, 320, 21);

  TGroupBox* GroupBox3 = Add<TGroupBox>(this, "GroupBox3", 8, 224, 424, 92, {.Caption = "Output"});
  TLabel* Label8 = Add<TLabel>(GroupBox3, "Label8", 8, 20, 80, 13, {.Caption = "Ripped Files:"});
  TDirectoryEdit* dirRipdir = Add<TDirectoryEdit>(GroupBox3, "dirRipdir", 96, 16, 320, 21);
  TLabel* Label9 = Add<TLabel>(GroupBox3, "Label9", 8, 44, 80, 13, {.Caption = "Cutfiles:"});
  TDirectoryEdit* dirCutdir = Add<TDirectoryEdit>(GroupBox3, "dirCutdir", 96, 40, 320, 21);
  TLabel* Label10 = Add<TLabel>(GroupBox3, "Label10", 8, 68, 80, 13, {.Caption = "Spool Files:"});
  TDirectoryEdit* dirspooldir = Add<TDirectoryEdit>(GroupBox3, "dirspooldir", 96, 64, 320, 21);

  // As the default button it also answers the Enter key, which leads to the confirmation question
  // before anything is written.
  TButton* Button1 = Add<TButton>(this, "Button1", 196, 324, 75, 25,
                                  {.Caption = "OK",
                                   .Hint = "Update Paths",
                                   .ShowHint = true,
                                   .Default = true,
                                   .OnClick = Handler(this, &Tfpaths::Button1Click)});
  // The Cancel flag lets the Esc key press this button too.
  TButton* Button2 = Add<TButton>(this, "Button2", 276, 324, 75, 25,
                                  {.Caption = "Cancel",
                                   .Hint = "Forget It",
                                   .ShowHint = true,
                                   .Cancel = true,
                                   .OnClick = Handler(this, &Tfpaths::Button2Click)});
  TButton* Button3 = Add<TButton>(this, "Button3", 356, 324, 75, 25,
                                  {.Caption = "Default",
                                   .Hint = "Restore Factory Settings",
                                   .ShowHint = true,
                                   .OnClick = Handler(this, &Tfpaths::Button3Click)});

  void FormActivate(TComponent* Sender);
  void Button1Click(TComponent* Sender);  // OK
  void Button2Click(TComponent* Sender);  // Cancel
  void Button3Click(TComponent* Sender);  // Default

 private:
  // Refers to the caller's object, not a copy, so confirmed writes reach it directly. It is
  // declared after the controls and thus bound after they are built, so no control initializer may
  // use it.
  SystemPaths& paths_;
};

// Shows "System Path Editor" modally; true when it closed with OK.
bool EditSystemPaths(SystemPaths& paths);

}  // namespace zezivo
