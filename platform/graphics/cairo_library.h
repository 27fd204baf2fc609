// The drawing libraries (cairo and fontconfig), bound the first time text or a wide stroke
// is drawn instead of when the program or the module loads: a print job or a query draws
// nothing, and the libraries with what they bring (pixman, freetype, the X client libraries)
// are a large part of loading the module. Every function the drawing calls is looked up once
// and checked; a library that is missing or lacks one of them is an error with its name,
// never a call through null.
#pragma once

#include <cairo-ft.h>
#include <cairo.h>
#include <fontconfig/fontconfig.h>

#include <string>

namespace zezivo {

// The functions the drawing calls, with the types the libraries' headers give them.
#define ZZ_CAIRO_FUNCTIONS(X)              \
  X(cairo_close_path)                      \
  X(cairo_create)                          \
  X(cairo_destroy)                         \
  X(cairo_font_face_destroy)               \
  X(cairo_font_face_status)                \
  X(cairo_font_options_create)             \
  X(cairo_font_options_destroy)            \
  X(cairo_font_options_set_antialias)      \
  X(cairo_font_options_set_hint_metrics)   \
  X(cairo_font_options_set_hint_style)     \
  X(cairo_ft_font_face_create_for_pattern) \
  X(cairo_image_surface_create)            \
  X(cairo_image_surface_get_data)          \
  X(cairo_image_surface_get_stride)        \
  X(cairo_line_to)                         \
  X(cairo_matrix_init_identity)            \
  X(cairo_matrix_init_scale)               \
  X(cairo_move_to)                         \
  X(cairo_scaled_font_create)              \
  X(cairo_scaled_font_destroy)             \
  X(cairo_scaled_font_extents)             \
  X(cairo_scaled_font_status)              \
  X(cairo_scaled_font_text_extents)        \
  X(cairo_set_antialias)                   \
  X(cairo_set_line_cap)                    \
  X(cairo_set_line_join)                   \
  X(cairo_set_line_width)                  \
  X(cairo_set_scaled_font)                 \
  X(cairo_set_source_rgba)                 \
  X(cairo_show_text)                       \
  X(cairo_status)                          \
  X(cairo_status_to_string)                \
  X(cairo_stroke)                          \
  X(cairo_surface_destroy)                 \
  X(cairo_surface_flush)                   \
  X(cairo_surface_status)                  \
  X(cairo_translate)

#define ZZ_FONTCONFIG_FUNCTIONS(X) \
  X(FcConfigSubstitute)            \
  X(FcDefaultSubstitute)           \
  X(FcFontMatch)                   \
  X(FcPatternAddInteger)           \
  X(FcPatternAddString)            \
  X(FcPatternCreate)               \
  X(FcPatternDel)                  \
  X(FcPatternDestroy)              \
  X(FcPatternGetString)

struct TCairoLibrary {
#define ZZ_DRAWING_MEMBER(name) decltype(&::name) name = nullptr;
  ZZ_CAIRO_FUNCTIONS(ZZ_DRAWING_MEMBER)
  ZZ_FONTCONFIG_FUNCTIONS(ZZ_DRAWING_MEMBER)
#undef ZZ_DRAWING_MEMBER
};

// The files the libraries are loaded from: the shared-object names of the libraries the
// build found, looked up the way the system finds the libraries a program links.
const char* CairoLibraryFile();
const char* FontconfigLibraryFile();

// The libraries of the process, loaded on first use and kept. Throws ZSystemError (naming
// the library and the reason) when they cannot be loaded; the next call tries again.
const TCairoLibrary& CairoLibrary();

// Loads the functions from the library files; false with `error` set when a file cannot be
// loaded or lacks one of them (the text names it). Libraries loaded stay loaded.
bool LoadCairoLibrary(const std::string& cairoFile, const std::string& fontconfigFile,
                      TCairoLibrary& library, std::string& error);

}  // namespace zezivo
