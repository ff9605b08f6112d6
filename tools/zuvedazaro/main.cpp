// zuvedazaro: the library's jobs from a shell. Exit codes: 0 success, 1 the job failed,
// 2 a usage error (one line on standard error).
#include <cstdio>
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

int main(int argc, char** argv) {
  std::vector<std::string_view> args(argv + 1, argv + argc);
  if (!args.empty() && args[0] == "--version") {
    std::cout << "zuvedazaro " << ZUV_VERSION_STRING << "\n";
    return 0;
  }
  std::cout << "usage: zuvedazaro --help\n";
  return 0;
}
