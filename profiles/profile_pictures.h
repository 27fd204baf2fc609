// The small pictures the settings dialog and the profile manager show for a profile: the
// gamut preview, its frame, and the graph of the profile's ink output curves.
//
// These functions take what they draw from their arguments. Loading a profile's colour data
// for the gamut preview belongs to the profile information unit, which hands in a function
// that draws the gamut plot of a loaded profile.
#pragma once

#include <array>
#include <functional>
#include <optional>
#include <string>

#include "color/ink_curves.h"
#include "platform/graphics/bitmap.h"
#include "platform/graphics/types.h"

namespace zezivo {

// Width and height of every profile picture.
inline constexpr int kProfilePictureSize = 150;
// The picture shown, when a profile folder has one, for a profile without a colour table.
inline constexpr const char* kNotFoundPreviewName = "NotFound.PrvBMP";

// ---- Gamut preview ----------------------------------------------------------------------------

// Draws the gamut plot of the profile at `path` at width × height: loads the profile's colour
// data (without its tables, gamma 0), renders the gamut plot and unloads the profile again.
using ProfileGamutPlotter = std::function<TBitmap(const std::string& path, int width, int height)>;

// The colour table a profile names for its preview: "Lookup Tables"/"CIECAM97LUT" (a file
// that cannot be read counts as naming none), else the profile path with the extension
// ".LUT" when that file exists, else empty.
std::string ProfilePreviewTableName(const std::string& path);

// The 150 × 150 gamut preview of the profile file at `path` (a full path): none when there
// is no file; for a profile without a colour table (none named or beside it, or a named one,
// in the profile's folder when the name has no folder, that does not exist) the folder's
// "NotFound.PrvBMP" picture when it has one, else none; otherwise the gamut plot that
// `plotGamut` draws. A damaged
// "NotFound.PrvBMP" throws ZInputError.
std::optional<TBitmap> ProfilePreviewBitmap(const std::string& path,
                                            const ProfileGamutPlotter& plotGamut);

// ---- Frame ------------------------------------------------------------------------------------

// Puts a profile picture on the dialog's background: a new 24-bit 150 × 150 picture in
// `colour` (a system colour is resolved), the given picture copied onto it at the top left
// with its white pixels in `colour` instead, and a one-pixel black frame round the edge.
// A missing picture counts as a white one, so the result is the frame alone.
void FrameProfileBitmap(TColor colour, std::optional<TBitmap>& bitmap);

// ---- Ink curve graph --------------------------------------------------------------------------

// One trace of the graph: the colour it is drawn in and the ink whose curve it shows. The
// traces go from the last ink channel of a six-ink set to black, so the black curve lies on
// top of the colour curves.
struct TInkCurveTrace {
  TColor colour;
  TInk ink;
};
inline constexpr std::array<TInkCurveTrace, 6> kInkCurveTraces{{
    {clGreen, kInkGreen},
    {clRed, kInkOrange},
    {clYellow, kInkYellow},
    {clPurple, kInkMagenta},
    {clAqua, kInkCyan},
    {clBlack, kInkBlack},
}};
// The identity trace drawn last, as the reference the curves are read against.
inline constexpr TColor kInkCurveIdentityColour = clSilver;
inline constexpr TColor kInkCurveGridColour = ColorFromRGB(160, 160, 160);

// Where the graph puts input value v with curve output `out`: x = (W − 4)·out/255 + 2,
// y = H − v·(H − 4)/255 − 2 (integer division).
TPoint InkCurvePoint(int v, int out, int width, int height);

// The graph of the ink output curves, a 24-bit picture on the button face with grey grid
// lines at every tenth, one trace per ink of kInkCurveTraces, the identity and a black frame.
TBitmap InkCurveGraph(const InkCurves& curves, int width = kProfilePictureSize,
                      int height = kProfilePictureSize);
// The same for the curves of the profile file at `path`, read with gamma 0 into curves of
// its own (a missing file gives the identity curves); the module's curves are not touched.
TBitmap InkCurveGraph(const std::string& path, int width = kProfilePictureSize,
                      int height = kProfilePictureSize);

}  // namespace zezivo
