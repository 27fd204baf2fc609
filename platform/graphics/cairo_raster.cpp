#include "platform/graphics/cairo_raster.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <tuple>

#include "platform/core/errors.h"
#include "platform/graphics/cairo_library.h"

namespace zezivo {

namespace {

struct SurfaceDeleter {
  void operator()(cairo_surface_t* s) const { CairoLibrary().cairo_surface_destroy(s); }
};
struct ContextDeleter {
  void operator()(cairo_t* c) const { CairoLibrary().cairo_destroy(c); }
};
struct FaceDeleter {
  void operator()(cairo_font_face_t* f) const { CairoLibrary().cairo_font_face_destroy(f); }
};
struct ScaledFontDeleter {
  void operator()(cairo_scaled_font_t* f) const { CairoLibrary().cairo_scaled_font_destroy(f); }
};
struct OptionsDeleter {
  void operator()(cairo_font_options_t* o) const { CairoLibrary().cairo_font_options_destroy(o); }
};
struct PatternDeleter {
  void operator()(FcPattern* p) const { CairoLibrary().FcPatternDestroy(p); }
};

using Surface = std::unique_ptr<cairo_surface_t, SurfaceDeleter>;
using Context = std::unique_ptr<cairo_t, ContextDeleter>;
using Face = std::unique_ptr<cairo_font_face_t, FaceDeleter>;
using ScaledFont = std::unique_ptr<cairo_scaled_font_t, ScaledFontDeleter>;
using Options = std::unique_ptr<cairo_font_options_t, OptionsDeleter>;
using Pattern = std::unique_ptr<FcPattern, PatternDeleter>;

void CheckCairo(cairo_status_t status, const char* what) {
  if (status != CAIRO_STATUS_SUCCESS)
    throw ZSystemError(std::string("Drawing failed (") + what +
                       "): " + CairoLibrary().cairo_status_to_string(status));
}

TRect Intersect(const TRect& a, const TRect& b) {
  TRect r{std::max(a.Left, b.Left), std::max(a.Top, b.Top), std::min(a.Right, b.Right),
          std::min(a.Bottom, b.Bottom)};
  if (r.Right <= r.Left || r.Bottom <= r.Top) return TRect{};
  return r;
}

// An A8 surface over `area` with a context whose user space is bitmap pixels; the caller
// draws, then Collect copies the coverage out.
struct MaskDrawing {
  Surface surface;
  Context cr;

  explicit MaskDrawing(const TRect& area) {
    surface.reset(
        CairoLibrary().cairo_image_surface_create(CAIRO_FORMAT_A8, area.Width(), area.Height()));
    CheckCairo(CairoLibrary().cairo_surface_status(surface.get()), "mask");
    cr.reset(CairoLibrary().cairo_create(surface.get()));
    CheckCairo(CairoLibrary().cairo_status(cr.get()), "context");
    CairoLibrary().cairo_translate(cr.get(), -area.Left, -area.Top);
    CairoLibrary().cairo_set_source_rgba(cr.get(), 0, 0, 0, 1);
  }

  TCoverage Collect(const TRect& area) {
    CheckCairo(CairoLibrary().cairo_status(cr.get()), "drawing");
    CairoLibrary().cairo_surface_flush(surface.get());
    TCoverage c;
    c.area = area;
    c.values.resize(static_cast<std::size_t>(area.Width()) * area.Height());
    const unsigned char* data = CairoLibrary().cairo_image_surface_get_data(surface.get());
    const int stride = CairoLibrary().cairo_image_surface_get_stride(surface.get());
    for (int y = 0; y < area.Height(); ++y)
      std::memcpy(c.values.data() + static_cast<std::size_t>(y) * area.Width(),
                  data + static_cast<std::ptrdiff_t>(y) * stride, area.Width());
    return c;
  }
};

// Fontconfig's choice for a name and style, with the rendering settings of the user's
// configuration removed so that the canvas's own options decide how glyphs look.
Pattern MatchFont(const std::string& name, bool bold, bool italic) {
  Pattern pattern(CairoLibrary().FcPatternCreate());
  if (!pattern) throw ZSystemError("Font lookup failed: out of memory");
  CairoLibrary().FcPatternAddString(pattern.get(), FC_FAMILY,
                                    reinterpret_cast<const FcChar8*>(name.c_str()));
  CairoLibrary().FcPatternAddInteger(pattern.get(), FC_WEIGHT,
                                     bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
  CairoLibrary().FcPatternAddInteger(pattern.get(), FC_SLANT,
                                     italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
  CairoLibrary().FcConfigSubstitute(nullptr, pattern.get(), FcMatchPattern);
  CairoLibrary().FcDefaultSubstitute(pattern.get());
  FcResult result = FcResultNoMatch;
  Pattern match(CairoLibrary().FcFontMatch(nullptr, pattern.get(), &result));
  if (!match) throw ZSystemError("No font is installed for \"" + name + "\"");
  for (const char* property :
       {FC_ANTIALIAS, FC_HINTING, FC_HINT_STYLE, FC_AUTOHINT, FC_RGBA, FC_LCD_FILTER})
    CairoLibrary().FcPatternDel(match.get(), property);
  return match;
}

}  // namespace

std::string ResolveFontFamily(const std::string& name, bool bold) {
  Pattern match = MatchFont(name, bold, false);
  FcChar8* family = nullptr;
  if (CairoLibrary().FcPatternGetString(match.get(), FC_FAMILY, 0, &family) != FcResultMatch ||
      !family)
    return std::string();
  return reinterpret_cast<const char*>(family);
}

TCoverage StrokeCoverage(std::span<const TPoint> points, bool closed, int width, TRect clip) {
  if (points.empty()) return TCoverage{};
  TRect box{points[0].X, points[0].Y, points[0].X + 1, points[0].Y + 1};
  for (const TPoint& p : points) {
    box.Left = std::min(box.Left, p.X);
    box.Top = std::min(box.Top, p.Y);
    box.Right = std::max(box.Right, p.X + 1);
    box.Bottom = std::max(box.Bottom, p.Y + 1);
  }
  const int reach = width / 2 + 1;
  box = TRect{box.Left - reach, box.Top - reach, box.Right + reach, box.Bottom + reach};
  const TRect area = Intersect(box, clip);
  if (area.Width() == 0) return TCoverage{};

  MaskDrawing drawing(area);
  cairo_t* cr = drawing.cr.get();
  CairoLibrary().cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
  CairoLibrary().cairo_set_line_width(cr, width);
  CairoLibrary().cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  CairoLibrary().cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
  CairoLibrary().cairo_move_to(cr, points[0].X + 0.5, points[0].Y + 0.5);
  for (std::size_t i = 1; i < points.size(); ++i)
    CairoLibrary().cairo_line_to(cr, points[i].X + 0.5, points[i].Y + 0.5);
  if (closed) CairoLibrary().cairo_close_path(cr);
  // A single point still leaves a round dot.
  if (points.size() == 1) CairoLibrary().cairo_line_to(cr, points[0].X + 0.5, points[0].Y + 0.5);
  CairoLibrary().cairo_stroke(cr);
  return drawing.Collect(area);
}

std::string TextToUtf8(std::string_view text) {
  // Valid UTF-8 passes unchanged.
  bool valid = true;
  for (std::size_t i = 0; i < text.size() && valid;) {
    const auto c = static_cast<unsigned char>(text[i]);
    std::size_t n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
    if (n == 0 || i + n > text.size()) {
      valid = false;
      break;
    }
    for (std::size_t k = 1; k < n; ++k)
      if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) valid = false;
    if (valid && n > 1) {
      // Overlong forms, surrogates and values above U+10FFFF are not UTF-8 either.
      uint32_t cp = c & (0x7F >> n);
      for (std::size_t k = 1; k < n; ++k) cp = (cp << 6) | (text[i + k] & 0x3F);
      static constexpr uint32_t kMin[] = {0, 0, 0x80, 0x800, 0x10000};
      if (cp < kMin[n] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) valid = false;
    }
    i += n;
  }
  if (valid) return std::string(text);

  // Windows-1252 otherwise; its five unused codes become U+FFFD.
  static constexpr uint16_t k80[32] = {
      0x20AC, 0xFFFD, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
      0x2039, 0x0152, 0xFFFD, 0x017D, 0xFFFD, 0xFFFD, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
      0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0xFFFD, 0x017E, 0x0178};
  std::string out;
  out.reserve(text.size() * 2);
  for (const char ch : text) {
    const auto c = static_cast<unsigned char>(ch);
    const uint32_t cp = c < 0x80 ? c : c < 0xA0 ? k80[c - 0x80] : c;
    if (cp < 0x80) {
      out += static_cast<char>(cp);
    } else if (cp < 0x800) {
      out += static_cast<char>(0xC0 | (cp >> 6));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
      out += static_cast<char>(0xE0 | (cp >> 12));
      out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    }
  }
  return out;
}

struct TTextRenderer::Impl {
  std::map<std::tuple<std::string, bool, bool>, Face> faces;
  cairo_font_face_t* face = nullptr;
  double em = 0;
  bool antialiased = true;
  ScaledFont scaled;
  int ascent = 0;
  int descent = 0;

  cairo_font_face_t* FaceFor(const std::string& name, bool bold, bool italic) {
    auto key = std::make_tuple(name, bold, italic);
    auto it = faces.find(key);
    if (it != faces.end()) return it->second.get();
    Pattern match = MatchFont(name, bold, italic);
    Face created(CairoLibrary().cairo_ft_font_face_create_for_pattern(match.get()));
    CheckCairo(CairoLibrary().cairo_font_face_status(created.get()), "font");
    return faces.emplace(std::move(key), std::move(created)).first->second.get();
  }

  ScaledFont MakeScaled(cairo_font_face_t* f, double size, bool aa, bool hintMetrics) {
    cairo_matrix_t fontMatrix, ctm;
    CairoLibrary().cairo_matrix_init_scale(&fontMatrix, size, size);
    CairoLibrary().cairo_matrix_init_identity(&ctm);
    Options options(CairoLibrary().cairo_font_options_create());
    CairoLibrary().cairo_font_options_set_antialias(
        options.get(), aa ? CAIRO_ANTIALIAS_GRAY : CAIRO_ANTIALIAS_NONE);
    CairoLibrary().cairo_font_options_set_hint_style(options.get(), CAIRO_HINT_STYLE_NONE);
    CairoLibrary().cairo_font_options_set_hint_metrics(
        options.get(), hintMetrics ? CAIRO_HINT_METRICS_ON : CAIRO_HINT_METRICS_OFF);
    ScaledFont sf(CairoLibrary().cairo_scaled_font_create(f, &fontMatrix, &ctm, options.get()));
    CheckCairo(CairoLibrary().cairo_scaled_font_status(sf.get()), "font size");
    return sf;
  }
};

TTextRenderer::TTextRenderer() : impl_(std::make_unique<Impl>()) {}
TTextRenderer::~TTextRenderer() = default;

void TTextRenderer::Select(const TFont& font) {
  Impl& m = *impl_;
  cairo_font_face_t* face =
      m.FaceFor(font.Name, (font.Style & fsBold) != 0, (font.Style & fsItalic) != 0);
  double em;
  if (font.Height < 0) {
    em = -static_cast<double>(font.Height);
  } else {
    // A positive height is the cell: ascent + descent of the face in ems.
    const int cell = font.Height == 0 ? 13 : font.Height;
    ScaledFont unit = m.MakeScaled(face, 1000, true, false);
    cairo_font_extents_t fe;
    CairoLibrary().cairo_scaled_font_extents(unit.get(), &fe);
    const double ratio = (fe.ascent + fe.descent) / 1000;
    em = std::max(1.0, std::nearbyint(cell / (ratio > 0 ? ratio : 1)));
  }
  const bool aa = font.Quality == fqAntialiased;
  if (m.scaled && face == m.face && em == m.em && aa == m.antialiased) return;
  m.scaled = m.MakeScaled(face, em, aa, true);
  m.face = face;
  m.em = em;
  m.antialiased = aa;
  cairo_font_extents_t fe;
  CairoLibrary().cairo_scaled_font_extents(m.scaled.get(), &fe);
  m.ascent = static_cast<int>(std::lround(fe.ascent));
  m.descent = static_cast<int>(std::lround(fe.descent));
}

TSize TTextRenderer::Extent(const std::string& utf8) {
  Impl& m = *impl_;
  ZZ_ASSERT(m.scaled);
  cairo_text_extents_t te{};
  if (!utf8.empty())
    CairoLibrary().cairo_scaled_font_text_extents(m.scaled.get(), utf8.c_str(), &te);
  CheckCairo(CairoLibrary().cairo_scaled_font_status(m.scaled.get()), "text");
  return TSize{static_cast<int>(std::lround(te.x_advance)), m.ascent + m.descent};
}

TCoverage TTextRenderer::Render(const std::string& utf8, int x, int y, TRect clip) {
  Impl& m = *impl_;
  ZZ_ASSERT(m.scaled);
  if (utf8.empty()) return TCoverage{};
  const TSize extent = Extent(utf8);
  // Glyphs may reach beyond their cell (accents, italics, descenders of large sizes).
  const int margin = static_cast<int>(m.em) / 2 + 2;
  const TRect box{x - margin, y - margin, x + extent.cx + margin, y + extent.cy + margin};
  const TRect area = Intersect(box, clip);
  if (area.Width() == 0) return TCoverage{};
  MaskDrawing drawing(area);
  cairo_t* cr = drawing.cr.get();
  CairoLibrary().cairo_set_scaled_font(cr, m.scaled.get());
  CairoLibrary().cairo_move_to(cr, x, y + m.ascent);
  CairoLibrary().cairo_show_text(cr, utf8.c_str());
  return drawing.Collect(area);
}

}  // namespace zezivo
