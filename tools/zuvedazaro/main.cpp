// zuvedazaro: the library's jobs from a shell. Exit codes: 0 success, 1 the job failed,
// 2 a usage error (one line on standard error).
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

#include "tour.h"

namespace {

constexpr int kOk = 0;
constexpr int kFailed = 1;
constexpr int kUsage = 2;

void PrintHelp(std::ostream& out) {
  out << "usage: zuvedazaro COMMAND [ARGS]\n"
         "       zuvedazaro --help | --version\n"
         "\n"
         "commands:\n"
         "  tour [SAMPLES]   walk the samples folder and show what the library makes of it\n"
         "                   (default: $ZUV_SAMPLES, else the samples folder of the source tree)\n";
}

int Usage(const std::string& message) {
  std::cerr << "zuvedazaro: " << message << " (try 'zuvedazaro --help')\n";
  return kUsage;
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
  if (args.size() > 1) return Usage("tour takes at most one argument");
  const std::filesystem::path samples = args.empty() ? DefaultSamples() : std::filesystem::path(args[0]);
  std::error_code ec;
  if (!std::filesystem::is_directory(samples, ec)) {
    std::cerr << "zuvedazaro: samples folder not found: " << samples.string() << "\n";
    return kFailed;
  }
  zuv::cli::TourContext ctx{samples, std::cout};
  std::cout << "ZuVedazaro " << ZUV_VERSION_STRING << " tour of " << samples.string() << "\n\n";
  return zuv::cli::RunTour(ctx) ? kOk : kFailed;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string_view> args(argv + 1, argv + argc);
  if (args.empty()) return Usage("missing command");
  const std::string_view cmd = args[0];
  const std::vector<std::string_view> rest(args.begin() + 1, args.end());
  if (cmd == "--help" || cmd == "-h" || cmd == "help") {
    PrintHelp(std::cout);
    return kOk;
  }
  if (cmd == "--version") {
    std::cout << "zuvedazaro " << ZUV_VERSION_STRING << "\n";
    return kOk;
  }
  if (cmd == "tour") return Tour(rest);
  if (!cmd.empty() && cmd[0] == '-') return Usage("unknown option '" + std::string(cmd) + "'");
  return Usage("unknown command '" + std::string(cmd) + "'");
}
