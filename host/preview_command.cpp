#include "host/preview_command.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <stdexcept>

#include "host/plugin_api.h"
#include "platform/graphics/imagefile.h"

namespace zezivo::host {

namespace {

constexpr char kPreviewUsage[] =
    "usage: zezivo preview IMAGE [--profile P] [--intent N] [--size WxH] -o OUT.png";
constexpr char kPlotUsage[] = "usage: zezivo gamut-plot [--profile P] [--size WxH] -o OUT.png";

// A picture the module returned, taken over and freed.
TBitmap TakePicture(const TPictureApi& pictures, int32_t handle) {
  int32_t w = 0, h = 0, bpp = 0, stride = 0;
  const uint32_t id = static_cast<uint32_t>(handle);
  if (id == 0 || !pictures.BitmapInfo(id, &w, &h, &bpp, &stride) || (bpp != 24 && bpp != 32))
    throw std::runtime_error("the module returned no picture");
  TBitmap picture(w, h, bpp == 24 ? pf24bit : pf32bit);
  const int32_t size = static_cast<int32_t>(picture.Stride()) * h;
  const bool ok =
      pictures.BitmapPixels(id, picture.Bits(), static_cast<int32_t>(picture.Stride()), size);
  pictures.FreeBitmap(id);
  if (!ok) throw std::runtime_error("the module refused its own picture");
  return picture;
}

struct TOptions {
  std::string image, output, profile, intent;
  int width = 0, height = 0;
};

TOptions Parse(const std::vector<std::string>& args, bool withImage, const char* usage) {
  TOptions o;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    const auto value = [&]() -> const std::string& {
      if (i + 1 >= args.size()) throw std::runtime_error(std::string(usage));
      return args[++i];
    };
    if (a == "-o") {
      o.output = value();
    } else if (a == "--profile") {
      o.profile = value();
    } else if (a == "--intent" && withImage) {
      o.intent = value();
    } else if (a == "--size") {
      const std::string& v = value();
      if (std::sscanf(v.c_str(), "%dx%d", &o.width, &o.height) != 2 || o.width <= 0 ||
          o.height <= 0)
        throw std::runtime_error("--size takes WIDTHxHEIGHT, not " + v);
    } else if (withImage && o.image.empty() && !a.empty() && a[0] != '-') {
      o.image = a;
    } else {
      throw std::runtime_error(std::string(usage));
    }
  }
  if (o.output.empty() || (withImage && o.image.empty())) throw std::runtime_error(usage);
  return o;
}

// Start-up, the profile and intent asked for, and the profile loaded, as a host prepares the
// module before it asks for pictures.
void PrepareModule(const TPluginApi& api, const TOptions& o) {
  api.Initialize_Plugin();
  if (!o.profile.empty()) api.SetItem(kItemProfilePath, o.profile);
  if (!o.intent.empty()) api.SetItem(kItemIntent, o.intent);
  api.Plugin_Load_Profile();
}

}  // namespace

int PreviewCommand(const TModule& module, const std::vector<std::string>& args) {
  const TOptions o = Parse(args, true, kPreviewUsage);
  const TPluginApi api(module);
  const TPictureApi pictures(module);
  PrepareModule(api, o);

  TImageFileInfo info;
  TBitmap picture = LoadImageFile(o.image, &info);
  if (info.colorSpace != TImageColorSpace::RGB)
    throw std::runtime_error(o.image + ": the preview shows RGB pictures only");
  const uint32_t handle =
      pictures.CreateBitmap(picture.Width(), picture.Height(), picture.BytesPerPixel() * 8,
                            picture.Bits(), static_cast<int32_t>(picture.Stride()));
  if (handle == 0) throw std::runtime_error("the module refused the picture");
  api.Set_Plugin_Preview(handle);
  pictures.FreeBitmap(handle);

  // The preview through the driver's own mapping record, as the host passes it.
  const TDriverData d = api.DriverData();
  const TBitmap preview =
      TakePicture(pictures, api.Get_GMA_Data(kGmaDataMappedPreview, o.width, o.height,
                                             reinterpret_cast<const uint8_t*>(&d.Gma)));
  SavePngFile(preview, o.output);
  std::printf("%s: %d x %d\n", o.output.c_str(), preview.Width(), preview.Height());
  return 0;
}

int GamutPlotCommand(const TModule& module, const std::vector<std::string>& args) {
  TOptions o = Parse(args, false, kPlotUsage);
  if (o.width == 0) o.width = o.height = 400;
  const TPluginApi api(module);
  const TPictureApi pictures(module);
  PrepareModule(api, o);
  const TBitmap plot =
      TakePicture(pictures, api.Get_GMA_Data(kGmaDataGamutPlot, o.width, o.height, nullptr));
  SavePngFile(plot, o.output);
  std::printf("%s: %d x %d\n", o.output.c_str(), plot.Width(), plot.Height());
  return 0;
}

}  // namespace zezivo::host
