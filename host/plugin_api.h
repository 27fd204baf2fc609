// The plug-in's entry points as the host calls them on this platform, resolved by name from
// the loaded module. Their signatures, the item numbers and the records are those of the
// host contract (plugin/host_contract.h); the host reaches the module through nothing else.
#pragma once

#include <cstdint>
#include <string>

#include "host/module_loader.h"
#include "plugin/host_contract.h"

namespace zezivo::host {

struct TPluginApi {
  explicit TPluginApi(const TModule& m);

  TQueryPrinterFn* Query_Printer;
  TInitializePluginFn* Initialize_Plugin;
  TFinalizePluginFn* Finalize_Plugin;
  TLoadProfileFn* Plugin_Load_Profile;
  TSetPluginDataFn* Set_Plugin_Data;
  TGetPluginDataFn* Get_Plugin_Data;
  TSetPluginDatatypeFn* Set_Plugin_Datatype;
  TGetPluginDatatypeFn* Get_Plugin_Datatype;
  TGetPluginSettingsFn* Get_Plugin_Settings;
  TSetPluginPreviewFn* Set_Plugin_Preview;
  TGetGmaDataFn* Get_GMA_Data;
  TPreparePrintJobFn* Prepare_PrintJob;
  TOpenPrinterFn* Plugin_OpenPrinter;
  TStartDocFn* Plugin_StartDoc;
  TStartPageFn* Plugin_StartPage;
  TPrintRowFn* Plugin_PrintRow;
  TEndPageFn* Plugin_EndPage;
  TEndDocFn* Plugin_EndDoc;
  TClosePrinterFn* Plugin_ClosePrinter;
  TFinalizePrintJobFn* Finalize_PrintJob;
  TStatusFn* Plugin_Status;
  TSpoolPrintJobFn* Plugin_SpoolPrintJob;
  TChoosePluginDataFn* Choose_Plugin_Data;

  // Datatype items through length-prefixed strings, as the host passes them.
  void SetItem(TDatatypeItem item, const std::string& value) const;
  std::string GetItem(TDatatypeItem item) const;
  // The driver data block and the job settings record, by copy.
  TDriverData DriverData() const;
  void SetDriverData(const TDriverData& data) const;
  TJobSettings JobSettings() const;
};

// The module's bitmap handles, through which pictures travel between host and module.
struct TPictureApi {
  explicit TPictureApi(const TModule& m);

  TCreateBitmapFn* CreateBitmap;
  TBitmapInfoFn* BitmapInfo;
  TBitmapPixelsFn* BitmapPixels;
  TFreeBitmapFn* FreeBitmap;
};

// A length-prefixed string of at most 255 bytes.
struct TPascal {
  explicit TPascal(const std::string& s);
  const uint8_t* data() const { return bytes; }
  uint8_t bytes[256];
};

}  // namespace zezivo::host
