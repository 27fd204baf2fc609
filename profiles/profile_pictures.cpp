#include "profiles/profile_pictures.h"

#include <algorithm>
#include <utility>

#include "platform/core/errors.h"
#include "platform/fs/fs.h"
#include "platform/graphics/canvas.h"
#include "platform/graphics/imagefile.h"
#include "platform/ini/bigini.h"

namespace zezivo {

// ---- Gamut preview ----------------------------------------------------------------------------

std::string ProfilePreviewTableName(const std::string& path) {
  std::string name;
  try {
    name = TBigIniFile(path).ReadString("Lookup Tables", "CIECAM97LUT", "");
  } catch (const ZError&) {
    // An unreadable profile names no table; the preview then falls back like one without.
    name.clear();
  }
  if (name.empty()) {
    const std::string beside = ChangeFileExt(path, ".LUT");
    if (FileExists(beside)) name = beside;
  }
  return name;
}

std::optional<TBitmap> ProfilePreviewBitmap(const std::string& path,
                                            const ProfileGamutPlotter& plotGamut) {
  if (!FileExists(path)) return std::nullopt;
  // A named table is looked for in the profile's folder when the name has no folder; a name
  // whose file does not exist is no table either.
  std::string table = ProfilePreviewTableName(path);
  if (!table.empty() && ExtractFilePath(table).empty()) table = ExtractFilePath(path) + table;
  if (table.empty() || !FileExists(table)) {
    const std::string notFound = ExtractFilePath(path) + kNotFoundPreviewName;
    if (!FileExists(notFound)) return std::nullopt;
    return LoadImageFile(notFound);
  }
  return plotGamut(path, kProfilePictureSize, kProfilePictureSize);
}

// ---- Frame ------------------------------------------------------------------------------------

void FrameProfileBitmap(TColor colour, std::optional<TBitmap>& bitmap) {
  const TColor background = ColorToRGB(colour);
  TBitmap framed(kProfilePictureSize, kProfilePictureSize, pf24bit);
  TCanvas& canvas = framed.Canvas();
  canvas.Brush = TBrush{background, bsSolid};
  canvas.FillRect(Rect(0, 0, kProfilePictureSize, kProfilePictureSize));
  if (bitmap) {
    // White is the paper of the pictures; on the dialog it becomes the dialog's own colour.
    const int w = std::min(bitmap->Width(), kProfilePictureSize);
    const int h = std::min(bitmap->Height(), kProfilePictureSize);
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < w; ++x) {
        const TColor pixel = bitmap->Pixel(x, y);
        framed.SetPixel(x, y, pixel == clWhite ? background : pixel);
      }
    }
  }
  canvas.Brush = TBrush{clBlack, bsSolid};
  canvas.FrameRect(Rect(0, 0, kProfilePictureSize, kProfilePictureSize));
  bitmap = std::move(framed);
}

// ---- Ink curve graph --------------------------------------------------------------------------

TPoint InkCurvePoint(int v, int out, int width, int height) {
  return Point((width - 4) * out / 255 + 2, height - v * (height - 4) / 255 - 2);
}

namespace {

void DrawTrace(TCanvas& canvas, TColor colour, const TByteTable* curve, int width, int height) {
  canvas.Pen.Color = colour;
  for (int v = 0; v <= 255; ++v) {
    const int out = curve != nullptr ? (*curve)[static_cast<std::size_t>(v)] : v;
    const TPoint p = InkCurvePoint(v, out, width, height);
    if (v == 0)
      canvas.MoveTo(p.X, p.Y);
    else
      canvas.LineTo(p.X, p.Y);
  }
}

}  // namespace

TBitmap InkCurveGraph(const InkCurves& curves, int width, int height) {
  TBitmap graph(width, height, pf24bit);
  TCanvas& canvas = graph.Canvas();
  canvas.Brush = TBrush{clBtnFace, bsSolid};
  canvas.FillRect(Rect(0, 0, width, height));
  canvas.Pen = TPen{};
  canvas.Pen.Color = kInkCurveGridColour;
  for (int i = 1; i <= 9; ++i) {
    canvas.MoveTo(i * width / 10, 0);
    canvas.LineTo(i * width / 10, height);
    canvas.MoveTo(0, i * height / 10);
    canvas.LineTo(width, i * height / 10);
  }
  // Each ink's curve is independent of the others' values, so the output of one channel fed
  // with v (the others at 0) is its own curve's entry v.
  for (const TInkCurveTrace& trace : kInkCurveTraces)
    DrawTrace(canvas, trace.colour, &curves.InkCurve(trace.ink), width, height);
  DrawTrace(canvas, kInkCurveIdentityColour, nullptr, width, height);
  canvas.Brush = TBrush{clBlack, bsSolid};
  canvas.FrameRect(Rect(0, 0, width, height));
  return graph;
}

TBitmap InkCurveGraph(const std::string& path, int width, int height) {
  InkCurves curves;
  curves.LoadInkCurves(path, 0.0);
  return InkCurveGraph(curves, width, height);
}

}  // namespace zezivo
