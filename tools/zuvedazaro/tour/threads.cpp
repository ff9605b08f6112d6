// Tour section of threads and logs: worker threads write the lines of samples/threads/events.txt
// into one log file through TLog (one mutex, every line whole), a stream-list writer joins the
// lines into one file in the background, and when a trace viewer runs the events are traced to
// it.
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "common/fileio.h"
#include "tour/tour.h"
#include "common/winpaths.h"
#include "zuvedazaro/kelClasses.h"
#include "zuvedazaro/kelLog.h"
#include "zuvedazaro/platform/rtl/classes.h"
#include "zuvedazaro/platform/rtl/streams.h"
#include "zuvedazaro/platform/win/window/window.h"

namespace {

namespace kl = zuv::kelLog;
namespace rtl = zuv::rtl;

// The whole host file Path; empty when it cannot be read.
std::string ReadHost(const std::filesystem::path& Path) {
  std::string data;
  std::string error;
  return zuv::cli::ReadAllInput(Path.string(), data, error) ? data : std::string();
}

std::u16string Wide(const std::string& S) { return std::u16string(S.begin(), S.end()); }

bool ThreadsTour(zuv::cli::TourContext& Ctx) {
  std::string text;
  if (!zuv::cli::ReadSample(Ctx, "threads/events.txt", text)) return false;
  rtl::TStringList events;
  events.SetText(text);
  auto& out = Ctx.Out;

  std::error_code ec;
  const auto dir =
      std::filesystem::temp_directory_path() / ("zuvedazaro-tour-" + std::to_string(zuv::win::GetCurrentProcessId()));
  std::filesystem::remove_all(dir, ec);
  struct Cleanup {
    std::filesystem::path Dir;
    ~Cleanup() {
      std::error_code e;
      std::filesystem::remove_all(Dir, e);
    }
  } cleanup{dir};
  std::string log_name;
  std::string error;
  if (!zuv::cli::ArgumentToWindows((dir / "logs" / "tour.log").string(), log_name, error)) {
    out << "no Windows name for the log: " << error << "\n";
    return false;
  }

  // Three threads, each with a TLog of its own on the same file and mutex.
  const int kWriters = 3;
  std::vector<std::thread> writers;
  for (int w = 0; w < kWriters; ++w) {
    writers.emplace_back([&, w] {
      kl::TLog log(log_name, kl::LogMutexNameFor(log_name));
      for (int32_t i = 0; i < events.Count(); ++i) {
        log.LogTimeMsg(u"writer " + Wide(std::to_string(w + 1)) + u": " + Wide(events.Get(i)));
      }
    });
  }
  for (auto& t : writers) t.join();
  rtl::TStringList logged;
  logged.SetText(ReadHost(dir / "logs" / "tour.log"));
  out << "log " << log_name << ": " << logged.Count() << " lines from " << kWriters
      << " threads (the folder was made on the way)\n";
  for (int32_t i = 0; i < logged.Count() && i < 3; ++i) out << "  " << logged.Get(i) << "\n";
  const bool all_logged = logged.Count() == kWriters * events.Count();

  // The stream-list writer joins one stream per event, in order, on its own thread.
  std::string joined_name;
  zuv::cli::ArgumentToWindows((dir / "joined.txt").string(), joined_name, error);
  std::string expected;
  int32_t announced = 0;
  {
    zuv::kelClasses::TStreamListToFile writer;
    writer.SetFileName(joined_name);
    writer.SetOnBeforeProcessObj(
        [&](rtl::TObject*, rtl::TObject*, int32_t, int32_t) { ++announced; });
    for (int32_t i = 0; i < events.Count(); ++i) {
      const std::string line = events.Get(i) + (i + 1 < events.Count() ? "; " : "\n");
      expected += line;
      writer.AddObject(new rtl::TStringStream(line));
    }
    if (!writer.WaitForFinished(false)) {
      out << "the stream-list writer failed\n";
      return false;
    }
  }
  const std::string joined = ReadHost(dir / "joined.txt");
  out << "stream-list writer: " << announced << " streams into " << joined.size()
      << " bytes: " << joined;

  const zuv::win::HWND viewer = zuv::win::FindWindowA("TTraceForm", nullptr);
  if (viewer != 0) {
    zuv::win::DWORD pid = 0;
    zuv::win::GetWindowThreadProcessId(viewer, &pid);
    for (int32_t i = 0; i < events.Count(); ++i) kl::MsgOut(u"tour: " + Wide(events.Get(i)));
    out << "traced " << events.Count() << " events to the trace viewer in process " << pid << "\n";
  } else {
    out << "no trace viewer runs: start 'zuvedazaro traceview' in another terminal to see the "
           "events traced\n";
  }
  return all_logged && joined == expected;
}

}  // namespace

ZUV_TOUR_SECTION(40, "Threads: a shared log, a background writer and trace texts", ThreadsTour);
