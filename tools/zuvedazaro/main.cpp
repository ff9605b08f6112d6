// zuvedazaro: the library's jobs from a shell. Exit codes: 0 success, 1 the job failed,
// 2 a usage error (one line on standard error).
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

#include "commands/commands.h"
#include "common/stdio.h"
#include "common/winpaths.h"
#include "tour/tour.h"
#include "zuvedazaro/platform/locale/codepage.h"

namespace {

using namespace zuv::cli;

void PrintHelp(std::ostream& out) {
  out << "usage: zuvedazaro COMMAND [ARGS]\n"
         "       zuvedazaro --help | --version\n"
         "\n"
         "commands:\n";
  for (const auto& c : Commands()) out << "  " << c.Synopsis << "\n";
}

std::filesystem::path DefaultSamples() {
  if (const char* env = std::getenv("ZUV_SAMPLES"); env != nullptr && *env != '\0') return env;
#ifdef ZUV_SAMPLES_DIR
  return ZUV_SAMPLES_DIR;
#else
  return "samples";
#endif
}

int Tour(const std::vector<std::string_view>& args) {
  if (args.size() > 1) return UsageError("tour takes at most one argument");
  const std::filesystem::path samples =
      args.empty() ? DefaultSamples() : std::filesystem::path(args[0]);
  std::error_code ec;
  if (!std::filesystem::is_directory(samples, ec)) {
    std::cerr << "zuvedazaro: samples folder not found: " << samples.string() << "\n";
    return kExitFailed;
  }
  TourContext ctx{samples, std::cout};
  std::cout << "ZuVedazaro " << ZUV_VERSION_STRING << " tour of " << samples.string() << "\n\n";
  return RunTour(ctx) ? kExitOk : kExitFailed;
}

ZUV_COMMAND("tour",
            "tour [SAMPLES]     walk the samples folder and show what the library makes of it",
            Tour);

// Runs the command line; what it prints is checked once more at the end.
int Dispatch(const std::vector<std::string_view>& args) {
  if (args.empty()) return UsageError("missing command");
  const std::string_view cmd = args[0];
  if (cmd == "--help" || cmd == "-h" || cmd == "help") {
    PrintHelp(std::cout);
    return kExitOk;
  }
  if (cmd == "--version") {
    std::cout << "zuvedazaro " << ZUV_VERSION_STRING << "\n";
    return kExitOk;
  }
  if (const Command* c = FindCommand(cmd)) {
    try {
      return c->Run({args.begin() + 1, args.end()});
    } catch (const std::exception& e) {
      std::cerr << "zuvedazaro: " << AsGiven(e.what()) << "\n";
      return kExitFailed;
    }
  }
  if (!cmd.empty() && cmd[0] == '-') return UsageError("unknown option '" + std::string(cmd) + "'");
  return UsageError("unknown command '" + std::string(cmd) + "'");
}

}  // namespace

int main(int argc, char** argv) {
  InitStandardStreams();
  // The commands take their arguments as terminal text. Where the arguments come in another
  // code page (on Windows the system's ANSI one, the console's being the OEM one), they are
  // converted once here.
  std::vector<std::string> converted;
  const uint32_t from = zuv::locale::ArgumentCodePage();
  const uint32_t to = zuv::locale::TerminalCodePage();
  for (int i = 1; i < argc; ++i) {
    converted.push_back(from == to ? std::string(argv[i])
                                   : zuv::locale::WideToMultiByte(
                                         to, zuv::locale::MultiByteToWide(from, argv[i])));
  }
  const std::vector<std::string_view> args(converted.begin(), converted.end());
  int code = Dispatch(args);
  // A closed or full standard output fails the run, whatever the command made of it.
  std::string error;
  if (!FlushStandardOutput(error)) {
    if (!error.empty()) {
      std::cerr << "zuvedazaro: " << (args.empty() ? std::string() : std::string(args[0]) + ": ")
                << error << "\n";
    }
    code = kExitFailed;
  }
  return code;
}
