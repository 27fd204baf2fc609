// The host contract: everything that crosses the boundary between the Quillmont host and the
// module, written once. The module's exports and every host command (zezivo, the tests that
// play the host) use these names; no item number, code or record offset is written anywhere
// else.
//
//   - the entry points' signatures, as the host calls them on this platform;
//   - the datatype items of Set_Plugin_Datatype / Get_Plugin_Datatype;
//   - the codes of the parameter routine, the modes of Choose_Plugin_Data and the commands of
//     the soft proof's print/settings callback;
//   - the arguments of Prepare_PrintJob and the colour modes of its rows;
//   - the three records: the driver data block, the job settings record and the printer
//     query record, with a static_assert on every size and offset the host relies on.
//
// Records are packed, little-endian, and keep the field names the host contract gives them;
// where the contract names a field by its position only, the field also has the name of
// what it holds.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "color/gamut_transform.h"
#include "color/ink_curves.h"
#include "color/ulut.h"
#include "platform/core/pstring.h"

namespace zezivo {

// ---- Datatype items: single settings as decimal text --------------------------------------

enum TDatatypeItem : int32_t {
  kItemProfilePath = 10,   // TDriverData.ProfilePath
  kItemOutputFile = 14,    // TDriverData.OutputFile ("Rip to file"; empty = the queue)
  kItemPrinterIndex = 15,  // TDriverData.PrinterIndex
  kItemXResolution = 17,   // TDriverData.XResolution
  kItemYResolution = 18,   // TDriverData.YResolution
  kItemMediaWidth = 19,    // TDriverData.MediaWidth, rounded to a whole number when set
  kItemMediaLength = 20,   // TDriverData.MediaLength, rounded to a whole number when set
  kItemIntent = 21,        // set only: the profile's GMA record of that rendering intent
  kItemHostWindow = 23,    // set only: the owner window of every plug-in window
};
// Items outside this range are ignored; 11, 12, 13, 16 and 22 inside it too.
inline constexpr int32_t kFirstDatatypeItem = 10;
inline constexpr int32_t kLastDatatypeItem = 23;

// ---- The parameter routine, the choose modes, the callback commands ----------------------

enum TParameterCode : int32_t {
  kParameterProofMediaSize = 1,  // media width and length × 1000 for the soft proof
  kParameterOwnerWindow = 100,   // the owner window handle
};

enum TChooseMode : int32_t {
  kChooseSettings = 1,           // the settings dialog
  kChooseSoftProof = 11,         // the soft-proof window
  kChooseBlackGeneration = 12,   // the black generation editor
  kChooseSettingsPageSize = 22,  // the settings dialog on its page size tab
  kChooseBestProfile = 24,       // the best profile for the settings becomes current
  kChooseSaveGmaToProfile = 25,  // the current GMA record into the current profile
};

enum TCallbackCommand : int32_t {
  kCallbackPrintBitmap = 2,  // print the soft proof's picture
  kCallbackSettings = 3,     // open the settings dialog
};

// Get_GMA_Data's picture types.
enum TGmaDataType : int32_t {
  kGmaDataGamutPlot = 1,      // the gamut plot of the loaded profile
  kGmaDataMappedPreview = 2,  // the preview picture through a GMA record
};

// ---- Prepare_PrintJob ---------------------------------------------------------------------
//
// Prepare_PrintJob(ImageWidth, ImageHeight, RowWidth, job name, ColourMode, ProgressRows):
//   ImageWidth    pixels per row the host delivers
//   ImageHeight   rows of the image
//   RowWidth      the width in pixels of the engine's row record (the contract's third argument)
//   ColourMode    what the rows carry (the fifth argument), one of the colour modes below
//   ProgressRows  the rows the job prints, the divisor of its progress (the sixth argument)

//
// The module prints the first RowWidth pixels of every row and drops the rest, which is how a
// host clips a job to the media: it prepares the job with RowWidth = the media's width in dots
// (MediaWidthDots of TDriverData.MediaWidth and XResolution, datatype items 19 and 17) when
// the image is wider. A job whose rows are wider than the media prints with a warning.

// The media's width in dots across: `widthMm` millimetres at `xResolution` dots per inch,
// rounded down; 0 when either is not a usable size.
inline int32_t MediaWidthDots(float widthMm, int32_t xResolution) {
  if (!(widthMm > 0.0f) || xResolution <= 0) return 0;
  const double dots = static_cast<double>(widthMm) / 25.4 * xResolution;
  return dots < 2147483647.0 ? static_cast<int32_t>(dots) : 2147483647;
}

inline constexpr int32_t kColourModeRgb = kLutModeRgb;  // rows of blue, green, red
inline constexpr int32_t kColourModeLab = kLutModeLab;  // rows of L, a, b
inline constexpr int32_t kColourModeInk = kLutModeInk;  // rows of C, M, Y with K fourth

// ---- The print settings the printer and the module accept ---------------------------------
//
// The values a host may put into the driver data block's print fields, with the names the
// settings dialog shows for them. A value outside these lists has no meaning for the
// RI2-130: the engine knows six ink sets (0..5), sends the pass counts below as they are
// (any other as 4), and steps its raster unit for 360 or 720 dpi only.

struct TNamedSetting {
  int32_t Value;
  const char* Name;
};

inline constexpr TNamedSetting kInkSets[] = {
    {0, "4 Color CMYK"},
    {1, "6 Color CMYK+Or+Gr"},
    {2, "6 Color CMYK+Lc+Lm"},
    {3, "8 Color CMYK+Or+Gr+Lc+Lm"},
    {4, "8 Color CMYK+Lc+Lm+Mc+mM"},
    {5, "8 Color CMYK+Or+Gr+R+B"},
};
inline constexpr TNamedSetting kDotStyles[] = {
    {0, "N"}, {1, "K4"}, {2, "K5"}, {3, "V1"}, {4, "V2"}, {5, "V3"},
};
inline constexpr TNamedSetting kDitherMethods[] = {
    {0, "Error Diffusion"},      {1, "Ordered Dither"}, {2, "Fine Dispersed Dot Screen"},
    {3, "Clustered Dot Screen"}, {4, "Custom Screen"},  {5, "Multi-Custom Screen"},
};
inline constexpr int32_t kResolutions[] = {360, 720};  // dpi, across and down
inline constexpr int32_t kPassCounts[] = {2, 3, 4, 5, 6, 8, 10};
inline constexpr int32_t kMaxNoiseAmount = 256;  // random noise of the screening, 0..256

// The preset print modes: resolution, passes and dot style ("CUSTOM" keeps them).
struct TPrintMode {
  const char* Name;
  int32_t Resolution;
  int32_t Passes;
  int32_t DotStyle;
};
inline constexpr TPrintMode kPrintModes[] = {
    {"DRAFT", 360, 4, 0},
    {"NORMAL", 720, 4, 0},
    {"HIRES", 720, 8, 0},
};
// The preset mode of that name; nullptr for any other.
inline const TPrintMode* FindPrintMode(std::string_view name) {
  for (const TPrintMode& m : kPrintModes)
    if (name == m.Name) return &m;
  return nullptr;
}

// ---- The entry points as the host calls them on this platform ----------------------------

using TQueryPrinterFn = void(uint8_t* record);
using TInitializePluginFn = void();
using TFinalizePluginFn = void();
using TLoadProfileFn = void();
using TFreeProfileFn = void();
using TSetPluginPreviewFn = void(uint32_t bitmap);
using TSetPluginDataFn = void(const uint8_t* data, int32_t size);
using TGetPluginDataFn = int32_t(uint8_t* destination);
using TChoosePluginDataFn = int32_t(int32_t mode);
using TSetPluginDatatypeFn = void(int32_t item, const uint8_t* text);
using TGetPluginDatatypeFn = void(int32_t item, uint8_t* buffer);
using TGetGmaDataFn = int32_t(int32_t type, int32_t width, int32_t height, const uint8_t* record);
using TGetPluginSettingsFn = void*(uint8_t* destination);
using TRipBmpFn = uint8_t(uint32_t bitmap, int32_t mode, const int32_t* resolution,
                          const uint8_t* docName, const uint8_t* jobName, uint8_t flag);
using TPreparePrintJobFn = uint8_t(int32_t imageWidth, int32_t imageHeight, int32_t rowWidth,
                                   const uint8_t* jobName, int32_t colourMode,
                                   int32_t progressRows);
using TFinalizePrintJobFn = void();
using TSpoolPrintJobFn = int32_t(const uint8_t* file);
using TOpenPrinterFn = int32_t();
using TStartDocFn = uint8_t(const uint8_t* jobName);
using TStartPageFn = int32_t(int32_t page);
using TPrintRowFn = uint8_t(const uint8_t* r1, const uint8_t* r2, const uint8_t* r3, int32_t index,
                            int32_t ignored, int32_t length, const uint8_t* r4);
using TEndPageFn = int32_t();
using TEndDocFn = int32_t();
// 0 when the output was completed (the printer file took its name, the queue accepted the
// job), 1 when it was not. The result travels where a routine without one leaves its scratch
// register, so a host that ignores it calls it unchanged.
using TClosePrinterFn = int32_t();
using TStatusFn = int32_t();

// The module's bitmap handles on this platform (plugin/bitmap_handles.h).
using TCreateBitmapFn = uint32_t(int32_t width, int32_t height, int32_t bitsPerPixel,
                                 const uint8_t* pixels, int32_t stride);
using TBitmapInfoFn = int32_t(uint32_t handle, int32_t* width, int32_t* height,
                              int32_t* bitsPerPixel, int32_t* stride);
using TBitmapPixelsFn = int32_t(uint32_t handle, uint8_t* destination, int32_t stride,
                                int32_t size);
using TFreeBitmapFn = int32_t(uint32_t handle);

// The module's windows driven from the command line on this platform: the next window the
// module opens modally is shown without a display and plays the steps (the text form of
// platform/ui/window_script.h); the report of the steps last played is one JSON object,
// copied into the buffer (at most size - 1 bytes and a NUL), its whole length returned.
using TSetWindowScriptFn = void(const char* steps);
using TWindowScriptReportFn = int32_t(char* buffer, int32_t size);

// ---- The records ----------------------------------------------------------------------------

inline constexpr int32_t kDriverDataSize = 2240;
inline constexpr int32_t kJobSettingsSize = 944;
inline constexpr int32_t kPrinterQueryMinSize = 580;
inline constexpr char kDeviceModel[] = "VU2_130";

#pragma pack(push, 1)

// TDriverData — the driver data block the host keeps as an opaque blob (Get_Plugin_Data /
// Set_Plugin_Data) and the module keeps in the registry. Hosts and stored settings rely on
// every offset.
struct TDriverData {
  int32_t BlockSize;
  PString<20> Model;
  uint8_t Unidirectional;
  uint8_t RollMedia;
  uint8_t Wide42;
  PString<255> ProfilePath;
  int32_t Reserved;
  TUcrSettings UcrSettings;
  TGmaRecord Gma;
  int32_t DitherMethod;
  int32_t NoiseAmount;
  double ScreenAngles[8];
  int32_t XResolution;
  int32_t YResolution;
  int32_t InkSet;
  int32_t DotStyle;
  int32_t PassCount;
  int32_t PrinterIndex;
  PString<255> OutputFile;
  float MediaWidth;
  float MediaLength;
};

// TJobSettings — the job settings record the host reads during a job (Get_Plugin_Settings).
struct TJobSettings {
  uint8_t JobDone;
  uint8_t pad1[3];
  PString<255> JobName;
  uint32_t StartTicks;
  int32_t PageNumber;
  int32_t BytesSent;
  int32_t CurrentRow;
  PString<255> StatusText;
  int32_t XResolution;
  int32_t YResolution;
  int32_t PageWidth;
  int32_t PageHeight;
  int32_t ImageWidth;
  int32_t ImageHeight;
  union {
    int32_t JobArg3;
    int32_t RowWidth;  // the engine's row record width
  };
  union {
    int32_t JobArg6;
    int32_t ProgressRows;  // the rows the job prints, the divisor of its progress
  };
  int32_t Reserved;
  // Two flag bytes whose values the host's record type fixes (1, then 0); their meaning is
  // the host's.
  uint8_t FixedFlagOne;
  uint8_t FixedFlagZero;
  uint8_t pad570[2];
  int32_t InkSet;
  int32_t ChannelCount;
  union {
    int32_t JobArg5;
    int32_t ColourMode;  // what the rows carry: kColourModeRgb, kColourModeLab, kColourModeInk
  };
  int32_t DotStyle;
  int32_t DotLevels;
  int32_t DotSizeMode;
  uint8_t Rest[kJobSettingsSize - 596];
};

// TPrinterQuery — what Query_Printer writes into the host's record (at least 580 bytes); the
// host's record may be longer, and only these fields are written.
struct TPrinterQuery {
  int32_t RecordVersion;  // 100
  PString<255> PrinterName;
  PString<255> DriverName;
  PString<15> Device;
  PString<15> DeviceModel;
  int16_t HostValues[2];  // fixed by the host: 5 and 215
  double MediaWidth;      // millimetres
  double MediaLength;     // millimetres, 0 = endless
  int32_t XResolution;
  int32_t YResolution;
  int32_t DriverDataSize;
};

#pragma pack(pop)

static_assert(sizeof(TDriverData) == kDriverDataSize);
static_assert(offsetof(TDriverData, Model) == 4);
static_assert(offsetof(TDriverData, Unidirectional) == 25);
static_assert(offsetof(TDriverData, RollMedia) == 26);
static_assert(offsetof(TDriverData, Wide42) == 27);
static_assert(offsetof(TDriverData, ProfilePath) == 28);
static_assert(offsetof(TDriverData, UcrSettings) == 288);
static_assert(offsetof(TDriverData, Gma) == 328);
static_assert(offsetof(TDriverData, DitherMethod) == 1880);
static_assert(offsetof(TDriverData, NoiseAmount) == 1884);
static_assert(offsetof(TDriverData, ScreenAngles) == 1888);
static_assert(offsetof(TDriverData, XResolution) == 1952);
static_assert(offsetof(TDriverData, YResolution) == 1956);
static_assert(offsetof(TDriverData, InkSet) == 1960);
static_assert(offsetof(TDriverData, DotStyle) == 1964);
static_assert(offsetof(TDriverData, PassCount) == 1968);
static_assert(offsetof(TDriverData, PrinterIndex) == 1972);
static_assert(offsetof(TDriverData, OutputFile) == 1976);
static_assert(offsetof(TDriverData, MediaWidth) == 2232);
static_assert(offsetof(TDriverData, MediaLength) == 2236);
static_assert(offsetof(TDriverData, Gma) + offsetof(TGmaRecord, Disabled) == 1872);

static_assert(sizeof(TJobSettings) == kJobSettingsSize);
static_assert(offsetof(TJobSettings, JobName) == 4);
static_assert(offsetof(TJobSettings, StartTicks) == 260);
static_assert(offsetof(TJobSettings, PageNumber) == 264);
static_assert(offsetof(TJobSettings, BytesSent) == 268);
static_assert(offsetof(TJobSettings, CurrentRow) == 272);
static_assert(offsetof(TJobSettings, StatusText) == 276);
static_assert(offsetof(TJobSettings, XResolution) == 532);
static_assert(offsetof(TJobSettings, PageWidth) == 540);
static_assert(offsetof(TJobSettings, ImageWidth) == 548);
static_assert(offsetof(TJobSettings, RowWidth) == 556);
static_assert(offsetof(TJobSettings, ProgressRows) == 560);
static_assert(offsetof(TJobSettings, FixedFlagOne) == 568);
static_assert(offsetof(TJobSettings, FixedFlagZero) == 569);
static_assert(offsetof(TJobSettings, InkSet) == 572);
static_assert(offsetof(TJobSettings, ChannelCount) == 576);
static_assert(offsetof(TJobSettings, ColourMode) == 580);
static_assert(offsetof(TJobSettings, DotStyle) == 584);
static_assert(offsetof(TJobSettings, DotLevels) == 588);
static_assert(offsetof(TJobSettings, DotSizeMode) == 592);

static_assert(sizeof(TPrinterQuery) == kPrinterQueryMinSize);
static_assert(offsetof(TPrinterQuery, PrinterName) == 4);
static_assert(offsetof(TPrinterQuery, DriverName) == 260);
static_assert(offsetof(TPrinterQuery, Device) == 516);
static_assert(offsetof(TPrinterQuery, DeviceModel) == 532);
static_assert(offsetof(TPrinterQuery, HostValues) == 548);
static_assert(offsetof(TPrinterQuery, MediaWidth) == 552);
static_assert(offsetof(TPrinterQuery, MediaLength) == 560);
static_assert(offsetof(TPrinterQuery, XResolution) == 568);
static_assert(offsetof(TPrinterQuery, YResolution) == 572);
static_assert(offsetof(TPrinterQuery, DriverDataSize) == 576);

}  // namespace zezivo
