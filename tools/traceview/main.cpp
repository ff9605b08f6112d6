// traceview: owns the trace window of class "TTraceForm" and prints every trace text it
// receives as one line (local time, sender process id, text) until Ctrl+C or WM_CLOSE.
#include <iostream>
#include <string_view>
#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#endif

#include "zuvedazaro/threads/traceviewer.h"

int main(int argc, char** argv) {
#ifdef _WIN32
  // Lines end in "\n" as the zuvedazaro program's do, not in the C run time's text-mode "\r\n".
  ::_setmode(::_fileno(stdout), _O_BINARY);
#endif
  if (argc > 1) {
    const std::string_view arg = argv[1];
    if (arg == "--help" || arg == "-h") {
      std::cout << "usage: traceview\n"
                   "Shows the trace texts of programs of this user, one line each:\n"
                   "HH:NN:SS.ZZZ [PID] TEXT. Ctrl+C ends.\n";
      return 0;
    }
    std::cerr << "traceview: takes no arguments (try 'traceview --help')\n";
    return 2;
  }
  return zuv::kelLog::RunTraceViewer(std::cout, std::cerr);
}
