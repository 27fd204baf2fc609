#include "host/preview_command.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <stdexcept>

#include "host/cli.h"
#include "host/plugin_api.h"
#include "platform/graphics/imagefile.h"

namespace zezivo::host {

namespace {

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

TOptions Parse(const std::vector<std::string>& argv, bool withImage, const char* command) {
  TOptions o;
  TArgs args(command, argv);
  while (!args.Done()) {
    const std::string a = args.Next();
    if (a == "-o") {
      o.output = args.Value(a);
    } else if (a == "--profile") {
      o.profile = args.Value(a);
    } else if (a == "--intent" && withImage) {
      // The rendering intents: perceptual, relative colorimetric, saturation, absolute.
      o.intent = std::to_string(IntOption(a, args.Value(a), 0, 3));
    } else if (a == "--size") {
      const std::string& v = args.Value(a);
      char tail = 0;
      if (std::sscanf(v.c_str(), "%dx%d%c", &o.width, &o.height, &tail) != 2 || o.width <= 0 ||
          o.height <= 0 || o.width > 8192 || o.height > 8192)
        throw UsageError("--size: '" + v + "' is not WIDTHxHEIGHT with each 1..8192");
    } else if (!a.empty() && a[0] == '-') {
      args.Unknown(a);
    } else if (withImage && o.image.empty()) {
      o.image = a;
    } else {
      throw UsageError(std::string(command) + ": unexpected argument '" + a + "'");
    }
  }
  if (withImage && o.image.empty()) throw UsageError("preview needs an IMAGE");
  if (o.output.empty()) throw UsageError(std::string(command) + " needs -o OUT.png");
  if (!o.image.empty()) o.image = CheckInputFile("image", o.image, TFileKind::Image);
  if (!o.profile.empty()) o.profile = CheckInputFile("profile", o.profile, TFileKind::Profile);
  o.output = CheckOutputFile("picture", o.output);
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
  const TOptions o = Parse(args, true, "preview");
  const TPluginApi api(module);
  const TPictureApi pictures(module);
  PrepareModule(api, o);

  TImageFileInfo info;
  TBitmap picture;
  try {
    picture = LoadImageFile(o.image, &info);
  } catch (const std::exception& e) {
    throw InputError("image '" + o.image + "': " + e.what());
  }
  if (info.colorSpace != TImageColorSpace::RGB)
    throw InputError("image '" + o.image + "': the preview shows RGB pictures only");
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
  TOptions o = Parse(args, false, "gamut-plot");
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
