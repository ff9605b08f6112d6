// Whole-file input and output of the file sub-commands: "-" is standard input or output.
#pragma once

#include <string>
#include <string_view>

namespace zuv::cli {

// Reads all of Name (a host path, or "-"); false with Error set when it cannot.
bool ReadAllInput(std::string_view Name, std::string& Data, std::string& Error);
// Writes Data to Name (or standard output for "-") through a temporary file beside it that
// replaces Name only when complete; false with Error set when it cannot.
bool WriteAllOutput(std::string_view Name, const std::string& Data, std::string& Error);

}  // namespace zuv::cli
