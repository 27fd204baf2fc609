#include "host/plugin_api.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace zezivo::host {

TPascal::TPascal(const std::string& s) {
  const std::size_t n = std::min<std::size_t>(s.size(), 255);
  bytes[0] = static_cast<uint8_t>(n);
  std::memcpy(bytes + 1, s.data(), n);
}

#define ZZ_RESOLVE(name) name(m.Get<std::remove_pointer_t<decltype(name)>>(#name))

TPluginApi::TPluginApi(const TModule& m)
    : ZZ_RESOLVE(Query_Printer),
      ZZ_RESOLVE(Initialize_Plugin),
      ZZ_RESOLVE(Finalize_Plugin),
      ZZ_RESOLVE(Plugin_Load_Profile),
      ZZ_RESOLVE(Set_Plugin_Data),
      ZZ_RESOLVE(Get_Plugin_Data),
      ZZ_RESOLVE(Set_Plugin_Datatype),
      ZZ_RESOLVE(Get_Plugin_Datatype),
      ZZ_RESOLVE(Get_Plugin_Settings),
      ZZ_RESOLVE(Set_Plugin_Preview),
      ZZ_RESOLVE(Get_GMA_Data),
      ZZ_RESOLVE(Prepare_PrintJob),
      ZZ_RESOLVE(Plugin_OpenPrinter),
      ZZ_RESOLVE(Plugin_StartDoc),
      ZZ_RESOLVE(Plugin_StartPage),
      ZZ_RESOLVE(Plugin_PrintRow),
      ZZ_RESOLVE(Plugin_EndPage),
      ZZ_RESOLVE(Plugin_EndDoc),
      ZZ_RESOLVE(Plugin_ClosePrinter),
      ZZ_RESOLVE(Finalize_PrintJob),
      ZZ_RESOLVE(Plugin_Status),
      ZZ_RESOLVE(Plugin_SpoolPrintJob),
      ZZ_RESOLVE(Choose_Plugin_Data) {}

TPictureApi::TPictureApi(const TModule& m)
    : CreateBitmap(m.Get<TCreateBitmapFn>("Zezivo_CreateBitmap")),
      BitmapInfo(m.Get<TBitmapInfoFn>("Zezivo_BitmapInfo")),
      BitmapPixels(m.Get<TBitmapPixelsFn>("Zezivo_BitmapPixels")),
      FreeBitmap(m.Get<TFreeBitmapFn>("Zezivo_FreeBitmap")) {}

#undef ZZ_RESOLVE

void TPluginApi::SetItem(TDatatypeItem item, const std::string& value) const {
  TPascal p(value);
  Set_Plugin_Datatype(item, p.data());
}

std::string TPluginApi::GetItem(TDatatypeItem item) const {
  uint8_t buffer[256] = {};
  Get_Plugin_Datatype(item, buffer);
  return std::string(reinterpret_cast<const char*>(buffer + 1), buffer[0]);
}

TDriverData TPluginApi::DriverData() const {
  TDriverData d;
  if (Get_Plugin_Data(nullptr) != static_cast<int32_t>(sizeof d))
    throw std::runtime_error("the module's driver data block has an unexpected size");
  Get_Plugin_Data(reinterpret_cast<uint8_t*>(&d));
  return d;
}

void TPluginApi::SetDriverData(const TDriverData& d) const {
  Set_Plugin_Data(reinterpret_cast<const uint8_t*>(&d), static_cast<int32_t>(sizeof d));
}

TJobSettings TPluginApi::JobSettings() const {
  TJobSettings j;
  Get_Plugin_Settings(reinterpret_cast<uint8_t*>(&j));
  return j;
}

}  // namespace zezivo::host
