// File arguments of the file sub-commands. A user names a file by its host path ("/tmp/a.jpg",
// "pics/a.jpg") or by its Windows path on a mapped drive ("C:\pics\a.jpg", "\\srv\x\a.jpg");
// the library always gets the Windows path. Paths a command prints are host paths, or Windows
// paths when the user asked for them with --windows. On Windows the two forms are one: a host
// path is a Windows path.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace zuv::cli {

// True for a name in Windows form: a drive letter and a colon, or a leading "\\".
bool IsWindowsArgument(std::string_view Arg);
// The full Windows path of a file argument: a Windows name in its full form (backslashes
// only, "." and ".." resolved), a host path made absolute against the working directory and
// shown on the drive that holds it. False, with Error set, for an empty argument, a Windows
// name that cannot be parsed, or a host path that no drive holds.
bool ArgumentToWindows(std::string_view Arg, std::string& WinPath, std::string& Error);
// How a command prints a Windows path: its full Windows form when Windows is set, else the
// host path it stands for (the full Windows form when it maps to none).
std::string ShownPath(const std::string& WinPath, bool Windows);
// Removes every "--windows" from Args; true when there was one (AsGiven then shows other paths
// in Windows form).
bool TakeWindowsFlag(std::vector<std::string_view>& Args);

// Message with every quoted Windows path in it ("C:\x\y", as the library's errors name files)
// written the way the user named it: the argument itself for the path of an argument that
// ArgumentToWindows converted, else as ShownPath shows it.
std::string AsGiven(const std::string& Message);

}  // namespace zuv::cli
