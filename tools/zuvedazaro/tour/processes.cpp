// Tour section of processes and debug output: captures a console command that reads
// samples/text/notes.txt, shows that a line written in two pieces arrives as one line, starts
// a program and waits for it, and formats values as the debug helpers do.
#include <string>

#include "tour/tour.h"
#include "zuvedazaro/kelfunction.h"
#include "zuvedazaro/platform/rtl/classes.h"
#include "zuvedazaro/platform/rtl/strings.h"

namespace {

namespace kf = zuv::kelfunction;
namespace rtl = zuv::rtl;

#ifndef _WIN32
// Text as one word of the host shell: in single quotes, with any quote in it spelled out.
std::string ShellWord(const std::string& Text) {
  std::string word = "'";
  for (const char c : Text) word += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return word + "'";
}
#endif

void PrintLines(zuv::cli::TourContext& Ctx, const rtl::TStringList& Lines) {
  for (int32_t i = 0; i < Lines.Count(); ++i) Ctx.Out << "    | " << Lines.Strings(i) << "\n";
}

bool ProcessesTour(zuv::cli::TourContext& Ctx) {
  auto& out = Ctx.Out;
  const std::string notes = (Ctx.Samples / "text" / "notes.txt").string();

  rtl::TStringList lines;
#ifdef _WIN32
  // The system's command processor: "type" shows the whole file, and the delay between the two
  // pieces is the one second between two pings.
  kf::RunDosCommand("cmd /c type \"" + notes + "\" & echo done>&2", &lines);
  out << "  RunDosCommand(\"cmd /c type notes.txt & echo done>&2\") collects " << lines.Count()
      << " lines (standard output and error):\n";
  PrintLines(Ctx, lines);
  if (lines.Count() < 2 || lines.Strings(lines.Count() - 1) != "done") return false;

  rtl::TStringList pieces;
  kf::RunDosCommand(
      "cmd /c <nul set /p =one line & ping -n 2 127.0.0.1 >nul & echo in two pieces", &pieces);
  out << "  a line written in two pieces, a second apart, arrives as " << pieces.Count()
      << " line:\n";
#else
  // The host shell stands for the command processor.
  const std::string command = "cmd /c head -n 3 " + ShellWord(notes) + "; echo done 1>&2";
  kf::RunDosCommand(command, &lines);
  out << "  RunDosCommand(\"cmd /c head -n 3 notes.txt; echo done 1>&2\") collects "
      << lines.Count() << " lines (standard output and error):\n";
  PrintLines(Ctx, lines);
  if (lines.Count() != 4 || lines.Strings(3) != "done") return false;

  rtl::TStringList pieces;
  kf::RunDosCommand("cmd /c printf 'one line '; sleep 0.2; printf 'in two pieces\\r\\n'", &pieces);
  out << "  a line written in two pieces, 200 ms apart, arrives as " << pieces.Count()
      << " line:\n";
#endif
  PrintLines(Ctx, pieces);
  if (pieces.Count() != 1) return false;

  const int32_t started = kf::CmdEx("cmd /c exit 3", 0);
  out << "  CmdEx(\"cmd /c exit 3\") waits and reports " << started
      << " (started; the exit code is not its concern)\n";

  out << "  DataStr(TPoint{3, 4}) = \"" << kf::DataStr(rtl::TPoint{3, 4})
      << "\", DataStr(TSize{640, 480}) = \"" << kf::DataStr(rtl::TSize{640, 480})
      << "\", DataStr(true) = \"" << kf::DataStr(true) << "\"\n";
  out << "  ErrorLookup(2) = \"" << rtl::TrimRight(kf::ErrorLookup(2)) << "\" (and CR LF)\n";
  return started == 1;
}

ZUV_TOUR_SECTION(60, "Processes, console capture and debug output", ProcessesTour);

}  // namespace
