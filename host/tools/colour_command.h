#pragma once

#include <string>
#include <vector>

namespace zezivo::host {

// zezivo colour (--rgb R,G,B | --xyz X,Y,Z | --lab L,a,b | --jab J,a,b) [--instance 0|1|2]
// [--profile FILE [--gma SECTION]] [--json]: runs the colour conversions of the driver on one
// colour and prints every result that applies to the input.
//
// The input becomes J, a, b first: --rgb through MonitorRgbToJab, --xyz through XyzToJab,
// --lab through LabToXyz then XyzToJab, --jab as given (with JabToXyz and XyzToLab of it).
// --instance chooses the appearance instance of XyzToJab / JabToXyz (default 1, the printer
// side, so that --lab takes the path CIELAB pictures take). With a profile that J, a, b goes
// through MapColour, and JabToMonitorRgb, PrinterSimulation and JabToLab then show the mapped
// colour, the one the printer receives; without a profile there is no printer gamut to map
// into, so MapColour is left out and those three show the unmapped colour.
//
// --rgb with a profile (whole R, G, B) also follows the colour to the printer's inks as a job's
// table node does: the profile is loaded with its compiled table, ink curves and black
// generation, with the UCR settings making it current gives. The text form ends with the
// INSPECT listing of the GMA editor; --json adds "TableLookup" (six amounts: black, cyan,
// magenta, yellow, ink 4, ink 5), "GenerateBlack" (black, cyan, magenta, yellow),
// "LimitInk" (six amounts), "ApplyInkCurves" (the eight channel values of the node) and the
// listing's lines as "Inspect".
int ColourCommand(const std::vector<std::string>& args);

}  // namespace zezivo::host
