// zuvedazaro capture COMMAND: runs a console command line (Windows rules: "cmd /c TEXT" runs
// TEXT with the host shell) and prints each line it writes to standard output or standard
// error, as RunDosCommand collects them. A command that cannot be started exits with 1.
#include <iostream>
#include <string>

#include "commands/commands.h"
#include "zuvedazaro/platform/rtl/classes.h"
#include "zuvedazaro/system/processes.h"

namespace {

using namespace zuv::cli;

int CaptureCmd(const std::vector<std::string_view>& Args) {
  if (Args.size() != 1) return UsageError("capture takes one COMMAND (quote it as one argument)");
  if (Args[0].empty()) return UsageError("capture needs a command");
  zuv::rtl::TStringList lines;
  try {
    if (!zuv::kelfunction::CaptureDosCommand(std::string(Args[0]), &lines)) {
      return CommandFailed("capture", "cannot start " + std::string(Args[0]));
    }
  } catch (const std::exception& e) {
    return CommandFailed("capture", e.what());
  }
  for (int32_t i = 0; i < lines.Count(); ++i) std::cout << lines.Strings(i) << "\n";
  std::cout.flush();
  return std::cout ? kExitOk : kExitFailed;
}

ZUV_COMMAND("capture",
            "capture COMMAND    run a console command line and print the lines it writes "
            "(\"cmd /c TEXT\" runs TEXT in the shell)",
            CaptureCmd);

}  // namespace
