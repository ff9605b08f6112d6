// zuvedazaro log FILE TEXT... / trace TEXT... / traceview: the shared log file, trace texts and
// the viewer that shows them.
#include <iostream>
#include <string>

#include "commands/commands.h"
#include "common/terminal.h"
#include "common/winpaths.h"
#include "zuvedazaro/platform/win/window/window.h"
#include "zuvedazaro/threads/log.h"
#include "zuvedazaro/threads/traceviewer.h"

namespace {

using namespace zuv::cli;

int LogCmd(const std::vector<std::string_view>& Args) {
  if (Args.size() < 2) return UsageError("log takes FILE and at least one TEXT");
  std::string file;
  std::string error;
  // The conversion yields a full path. The mutex name is derived from that and not from the
  // argument, so relative names given in different folders still lead to the same mutex.
  if (!ArgumentToWindows(Args[0], file, error)) {
    return CommandFailed("log", error);
  }
  try {
    // Every writer of the file, in any process, derives the same mutex name from it.
    zuv::kelLog::TLog log(file, zuv::kelLog::LogMutexNameFor(file));
    // Args[0] is the file, so the texts start at 1. All of them go through the one TLog opened
    // above.
    for (std::size_t i = 1; i < Args.size(); ++i) log.LogTimeMsg(FromTerminal(Args[i]));
  } catch (const std::exception& e) {
    return CommandFailed("log", e.what());
  }
  return kExitOk;
}

int TraceCmd(const std::vector<std::string_view>& Args) {
  if (Args.empty()) return UsageError("trace takes at least one TEXT");
  // A missing viewer only brings a warning. The texts are still handed to MsgOut and the command
  // still reports success, so scripts that trace do not fail when nobody is watching.
  if (zuv::win::FindWindowA(zuv::kelLog::kTraceWindowClass, nullptr) == 0) {
    std::cerr << "zuvedazaro: trace: no trace viewer runs (start 'zuvedazaro traceview')\n";
  }
  for (std::string_view text : Args) zuv::kelLog::MsgOut(FromTerminal(text));
  return kExitOk;
}

int TraceViewCmd(const std::vector<std::string_view>& Args) {
  if (!Args.empty()) return UsageError("traceview takes no arguments");
  // The viewer's return value becomes the exit code of the command.
  return zuv::kelLog::RunTraceViewer(std::cout, std::cerr);
}

ZUV_COMMAND("log", "log FILE TEXT...    append one time-stamped line per TEXT to a shared log file",
            LogCmd);
ZUV_COMMAND("trace", "trace TEXT...       send each TEXT to the trace viewer", TraceCmd);
ZUV_COMMAND("traceview",
            "traceview           show the trace texts of this user's programs until Ctrl+C",
            TraceViewCmd);

}  // namespace
