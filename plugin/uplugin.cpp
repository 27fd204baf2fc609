// The entry points of the plug-in module. Each one catches everything: nothing the module
// throws may reach the host. Length-prefixed strings travel as the address of their length
// byte.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>

#include "engine/uspoolfile.h"
#include "platform/core/pstring.h"
#include "plugin/driver_data.h"
#include "plugin/exports.h"
#include "plugin/module.h"

using zezivo::FromPascal;
using zezivo::Module;
using zezivo::ToPascal;

namespace {

// Runs `body`; an exception gives `failure`.
template <typename R, typename F>
R Guarded(R failure, F&& body) noexcept {
  try {
    return body();
  } catch (...) {
    return failure;
  }
}

template <typename F>
void Guarded(F&& body) noexcept {
  try {
    body();
  } catch (...) {
  }
}

Module& M() {
  return Module::Instance();
}

}  // namespace

ZZ_EXPORT void ZZ_CALL Query_Printer(uint8_t* record) {
  if (!record) return;
  Guarded([&] { zezivo::FillPrinterQuery(record, M().DriverData()); });
}

ZZ_EXPORT void ZZ_CALL Initialize_Plugin() {
  Guarded([] { M().Initialize(); });
}

ZZ_EXPORT void ZZ_CALL Set_Plugin_Data(const uint8_t* data, int32_t size) {
  Guarded([&] { M().SetPluginData(data, size); });
}

ZZ_EXPORT int32_t ZZ_CALL Get_Plugin_Data(uint8_t* destination) {
  return Guarded<int32_t>(zezivo::kDriverDataSize, [&] { return M().GetPluginData(destination); });
}

ZZ_EXPORT void ZZ_CALL Set_Plugin_Datatype(int32_t item, const uint8_t* text) {
  if (!text) return;
  Guarded([&] { M().SetDatatype(item, FromPascal(text)); });
}

ZZ_EXPORT void ZZ_CALL Get_Plugin_Datatype(int32_t item, uint8_t* buffer) {
  if (!buffer) return;
  buffer[0] = 0;
  Guarded([&] { ToPascal(buffer, M().GetDatatype(item)); });
}

ZZ_EXPORT void ZZ_CALL Get_GMA_Desc(uint8_t* buffer) {
  ToPascal(buffer, "Not implimented yet");
}

ZZ_EXPORT void* ZZ_CALL Get_Plugin_Settings(uint8_t* destination) {
  return Guarded<void*>(nullptr, [&]() -> void* {
    Module& m = M();
    // While a job runs the record is the job's progress; rebuilding it from the driver state
    // would wipe the image size and counters the running job depends on.
    if (!m.Job()) m.RefreshJobSettings();
    if (destination) std::memcpy(destination, &m.JobSettings(), sizeof(zezivo::TJobSettings));
    return &m.JobSettings();
  });
}

extern "C" ZZ_VISIBLE int32_t ZZ_CALL_STACK Force_InkColor(int32_t, int32_t, int32_t) {
  return 0;
}

extern "C" ZZ_VISIBLE int32_t ZZ_CALL_STACK Plugin_CustomEvent(int32_t, int32_t) {
  return 0;
}

// ---- The print job, in the host's order ----

ZZ_EXPORT uint8_t ZZ_CALL Prepare_PrintJob(int32_t imageWidth, int32_t imageHeight,
                                           int32_t rowWidth, const uint8_t* name,
                                           int32_t colourMode, int32_t progressRows) {
  return Guarded<uint8_t>(1, [&] {
    return M().PreparePrintJob(imageWidth, imageHeight, rowWidth, FromPascal(name), colourMode,
                               progressRows);
  });
}

ZZ_EXPORT int32_t ZZ_CALL Plugin_OpenPrinter() {
  return Guarded<int32_t>(1, [] { return M().OpenPrinter(); });
}

ZZ_EXPORT uint8_t ZZ_CALL Plugin_StartDoc(const uint8_t* name) {
  return Guarded<uint8_t>(1, [&] { return M().StartDoc(FromPascal(name)); });
}

ZZ_EXPORT int32_t ZZ_CALL Plugin_StartPage(int32_t page) {
  return Guarded<int32_t>(0, [&] { return M().StartPage(page); });
}

ZZ_EXPORT uint8_t ZZ_CALL Plugin_PrintRow(const uint8_t* r1, const uint8_t* r2, const uint8_t* r3,
                                          int32_t index, int32_t /*ignored*/, int32_t length,
                                          const uint8_t* r4) {
  return Guarded<uint8_t>(1, [&] { return M().PrintRow(r1, r2, r3, index, length, r4); });
}

ZZ_EXPORT int32_t ZZ_CALL Plugin_PrintVector(int32_t command, double x, double y) {
  return Guarded<int32_t>(0, [&] { return M().PrintVector(command, x, y); });
}

ZZ_EXPORT int32_t ZZ_CALL Plugin_EndPage() {
  return Guarded<int32_t>(0, [] { return M().EndPage(); });
}

ZZ_EXPORT int32_t ZZ_CALL Plugin_StartCut() {
  return Guarded<int32_t>(0, [] { return M().StartCut(); });
}

ZZ_EXPORT int32_t ZZ_CALL Plugin_EndCut() {
  return Guarded<int32_t>(0, [] { return M().EndCut(); });
}

ZZ_EXPORT int32_t ZZ_CALL Plugin_EndDoc() {
  return Guarded<int32_t>(1, [] { return M().EndDoc(); });
}

// The result is the closing result of the output (0 = the document was completed); a host
// that takes the routine as one without a result loses nothing.
ZZ_EXPORT int32_t ZZ_CALL Plugin_ClosePrinter() {
  return Guarded<int32_t>(1, [] { return M().ClosePrinter(); });
}

ZZ_EXPORT void ZZ_CALL Finalize_PrintJob() {
  Guarded([] { M().FinalizePrintJob(); });
}

ZZ_EXPORT int32_t ZZ_CALL Plugin_Status() {
  return Guarded<int32_t>(0, [] { return M().Status(); });
}

// Sending a stored printer file to a queue comes with the spool-file window; until then no
// document is started, which is the sender's "not sent" result.
ZZ_EXPORT int32_t ZZ_CALL Plugin_SpoolPrintJob(const uint8_t* file) {
  if (!file) return 0;
  return Guarded(0, [&] {
    return static_cast<int32_t>(
        zezivo::SendSpoolFile(FromPascal(file), M().DriverData().PrinterIndex));
  });
}

// ---- Profiles ----

ZZ_EXPORT void ZZ_CALL Finalize_Plugin() {
  Guarded([] { M().FinalizePlugin(); });
}

ZZ_EXPORT void ZZ_CALL Plugin_Load_Profile() {
  Guarded([] { M().LoadCurrentProfile(); });
}

ZZ_EXPORT void ZZ_CALL Plugin_Free_Profile() {
  Guarded([] { M().FreeProfile(); });
}

// The profile modes; the modes that open windows come with the windows.
ZZ_EXPORT int32_t ZZ_CALL Choose_Plugin_Data(int32_t mode) {
  return Guarded<int32_t>(0, [&]() -> int32_t {
    switch (mode) {
      case zezivo::kChooseBestProfile:
        return M().ChooseBestProfile();
      case zezivo::kChooseSaveGmaToProfile:
        return M().SaveGmaToProfile();
      default:
        return 0;
    }
  });
}

ZZ_EXPORT void ZZ_CALL Insert_SpotColor(int32_t R, int32_t G, int32_t B, int32_t ink1, int32_t ink2,
                                        int32_t ink3, int32_t radius) {
  Guarded([&] { M().InsertSpotColor(R, G, B, ink1, ink2, ink3, radius); });
}

// ---- Pictures: the preview, the pictures the host asks for, bitmap printing ----

ZZ_EXPORT void ZZ_CALL Set_Plugin_Preview(uint32_t bitmap) {
  Guarded([&] { M().SetPluginPreview(bitmap); });
}

// `record`, when not null, is a GMA record (kGmaDataMappedPreview).
ZZ_EXPORT int32_t ZZ_CALL Get_GMA_Data(int32_t type, int32_t width, int32_t height,
                                       const uint8_t* record) {
  return Guarded<int32_t>(
      0, [&] { return static_cast<int32_t>(M().GetGmaData(type, width, height, record)); });
}

// `resolution` is the address of two int32: dots per inch across and along.
ZZ_EXPORT uint8_t ZZ_CALL Plugin_Rip_BMP(uint32_t bitmap, int32_t mode, const int32_t* resolution,
                                         const uint8_t* docName, const uint8_t* jobName,
                                         uint8_t flag) {
  return Guarded<uint8_t>(1, [&]() -> uint8_t {
    Module& m = M();
    const zezivo::TBitmap* picture = m.Bitmaps().Find(bitmap);
    if (!picture || !resolution) return 1;
    return m.RipBitmap(*picture, mode, resolution, docName ? FromPascal(docName) : "",
                       jobName ? FromPascal(jobName) : "", flag);
  });
}

// ---- The module's bitmap handles (plugin/bitmap_handles.h) ----

ZZ_EXPORT uint32_t ZZ_CALL Zezivo_CreateBitmap(int32_t width, int32_t height, int32_t bitsPerPixel,
                                               const uint8_t* pixels, int32_t stride) {
  return Guarded<uint32_t>(
      0, [&] { return M().Bitmaps().Create(width, height, bitsPerPixel, pixels, stride); });
}

ZZ_EXPORT int32_t ZZ_CALL Zezivo_BitmapInfo(uint32_t handle, int32_t* width, int32_t* height,
                                            int32_t* bitsPerPixel, int32_t* stride) {
  return Guarded<int32_t>(
      0, [&] { return M().Bitmaps().Info(handle, width, height, bitsPerPixel, stride) ? 1 : 0; });
}

ZZ_EXPORT int32_t ZZ_CALL Zezivo_BitmapPixels(uint32_t handle, uint8_t* destination, int32_t stride,
                                              int32_t size) {
  return Guarded<int32_t>(
      0, [&] { return M().Bitmaps().Pixels(handle, destination, stride, size) ? 1 : 0; });
}

ZZ_EXPORT int32_t ZZ_CALL Zezivo_FreeBitmap(uint32_t handle) {
  return Guarded<int32_t>(0, [&] { return M().Bitmaps().Free(handle) ? 1 : 0; });
}

// ---- The module's windows driven from the command line (plugin/module.h) ----

ZZ_EXPORT void ZZ_CALL Zezivo_SetWindowScript(const char* steps) {
  Guarded([&] { M().SetWindowScript(steps ? steps : ""); });
}

ZZ_EXPORT int32_t ZZ_CALL Zezivo_WindowScriptReport(char* buffer, int32_t size) {
  return Guarded<int32_t>(0, [&] {
    const std::string report = M().WindowReportJson();
    if (buffer && size > 0) {
      const std::size_t n =
          std::min<std::size_t>(report.size(), static_cast<std::size_t>(size - 1));
      std::memcpy(buffer, report.data(), n);
      buffer[n] = 0;
    }
    return static_cast<int32_t>(report.size());
  });
}
