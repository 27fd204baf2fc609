// zezivo gma-editor [--profile P] [IMAGE] [steps] [--ctrl] [--json] [--list]
//
// Opens the GMA editor on the colour units set up as a job has them (the profile's gamut,
// white and black, GMA_0, ink curves, black generation and compiled table) and on the picture
// (the preview test picture without one). With a display and no steps the editor shows through
// Qt. Otherwise it is played headless with the shared window steps (--click, --set, --menu,
// --answer, --screenshots) and its own: --drag ANCHOR=VALUE (a drag in the curve view; --ctrl
// drags every anchor) and --pick R,G,B (a click on that colour). Afterwards it prints the
// current record in its INI form and the INSPECT listing when one ran; with --json one JSON
// object with the views' state (hue, parameter, anchor), the record, the clipboard's text and
// the INSPECT lines. A step that cannot be played ends with the usage exit code.
#pragma once

#include <string>
#include <vector>

namespace zezivo::host {

int GmaEditorCommand(const std::vector<std::string>& args);

}  // namespace zezivo::host
