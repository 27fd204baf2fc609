#pragma once

#include <string>
#include <vector>

namespace zezivo::host {

// zezivo make-profile FILE.ti3 [-o OUT.icc] [--desc TEXT] [--threads N]: makes a profile of the
// driver from a CGATS measurement file of a CMYK output (the INI and its ".LUT" table beside
// it) and prints the model's fit and the table's round-trip errors. Without -o the profile goes
// into the profile folder beside the host ("Profiles/"), named after the measurement file.
int MakeProfileCommand(const std::vector<std::string>& args);

}  // namespace zezivo::host
