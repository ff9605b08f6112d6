// Windows command lines on arbitrary bytes: splitting never crashes, the tail is a suffix of
// the line, and joining the split arguments again splits back to the same list (when the
// program name holds no quote, which a joined line cannot carry).
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "zuvedazaro/platform/win/process/cmdline.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  using namespace zuv::win;
  const std::string_view line(reinterpret_cast<const char*>(Data), Size);
  const std::vector<std::string> argv = CommandLineToArgv(line);
  const std::string_view tail = CommandLineTail(line);
  if (tail.size() > line.size() || line.substr(line.size() - tail.size()) != tail) __builtin_trap();
  if (!argv.empty() && argv[0].find('"') == std::string::npos) {
    if (CommandLineToArgv(ArgvToCommandLine(argv)) != argv) __builtin_trap();
  }
  for (std::size_t i = 1; i < argv.size(); ++i) {
    const std::vector<std::string> one = CommandLineToArgv("p " + QuoteArgument(argv[i]));
    if (one.size() != 2 || one[1] != argv[i]) __builtin_trap();
  }
  return 0;
}
