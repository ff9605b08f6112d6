#include "zuvedazaro/threads/log.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#ifndef _WIN32
#include "support/filesizelimit.h"
#endif
#include "support/hostfiles.h"
#include "support/raises.h"
#include "support/tempdrive.h"
#include "support/childprocess.h"
#include "threads/tracecapture.h"
#include "zuvedazaro/platform/locale/codepage.h"
#include "zuvedazaro/platform/rtl/datetime.h"
#include "zuvedazaro/platform/rtl/exceptions.h"
#include "zuvedazaro/platform/rtl/format.h"
#include "zuvedazaro/platform/rtl/strings.h"
#include "zuvedazaro/platform/rtl/threads.h"
#include "zuvedazaro/platform/win/kernel/sync.h"

namespace {

using zuv::kelLog::TLog;
using zuv::test::WaitUntil;

using zuv::test::UniqueName;

// The Windows name of a host path: on Linux a name on drive Z:, which every process maps to the
// host root; on Windows the path itself.
std::string OnDriveZ(const std::filesystem::path& Host) {
#ifdef _WIN32
  std::string s = Host.string();
#else
  std::string s = "Z:" + Host.string();
#endif
  for (char& c : s) {
    if (c == '/') c = '\\';
  }
  return s;
}

using zuv::test::ReadHostFile;

std::vector<std::string> SplitCrLf(const std::string& Text, std::string& Rest) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t p; (p = Text.find("\r\n", start)) != std::string::npos; start = p + 2) {
    lines.push_back(Text.substr(start, p - start));
  }
  Rest = Text.substr(start);
  return lines;
}

class Log : public ::testing::Test {
 protected:
  zuv::test::TempDrive drive_;
};

TEST_F(Log, MissingFoldersAreMadeAndLinesAppended) {
  TLog log(drive_.Name("logs\\deep\\er\\app.log"), UniqueName("mkdir"));
  log.LogMsg(u"first");
  log.LogMsg(u"");
  log.LogMsg(u"third");
  EXPECT_EQ(drive_.Get("logs/deep/er/app.log"), "first\r\n\r\nthird\r\n");
  // Appending only: a second log object of the file adds to it.
  TLog again(drive_.Name("logs\\deep\\er\\app.log"), UniqueName("mkdir"));
  again.LogMsg(u"fourth");
  EXPECT_EQ(drive_.Get("logs/deep/er/app.log"), "first\r\n\r\nthird\r\nfourth\r\n");
}

TEST_F(Log, TextIsWrittenInTheAnsiCodePage) {
  ASSERT_TRUE(zuv::locale::SetACP(936));
  {
    TLog log(drive_.Name("gbk.log"), UniqueName("acp"));
    log.LogMsg(u"\u4E2D\u6587 ok");
  }
  zuv::locale::SetACP(0);
  EXPECT_EQ(drive_.Get("gbk.log"), "\xD6\xD0\xCE\xC4 ok\r\n");
}

TEST_F(Log, TheMutexNameIsOneValidSystemNameForEverySpellingOfTheFile) {
  drive_.Put("logs/app.log", "");
  const std::string full = drive_.Name("logs/app.log");
  const std::string name = zuv::kelLog::LogMutexNameFor(full);
  EXPECT_EQ(name.rfind("zuvedazaro.log:", 0), 0u) << name;
  // A backslash would make the system take the path as a namespace and refuse the name.
  EXPECT_EQ(name.find('\\'), std::string::npos) << name;
  EXPECT_EQ(zuv::kelLog::LogMutexNameFor(zuv::rtl::LowerCase(full)), name);
  zuv::win::OwnedHandle mutex(zuv::win::CreateMutexA(nullptr, zuv::win::FALSE, name.c_str()));
  EXPECT_TRUE(mutex.Valid()) << name << ": error " << zuv::win::GetLastError();
}

TEST(LogTimeStamp, FormatsTheLocalTimeOrSaysItFailed) {
  zuv::rtl::TFormatSettings colon = zuv::rtl::FormatSettings();
  colon.TimeSeparator = ':';
  zuv::rtl::TFormatSettings dot = colon;
  dot.TimeSeparator = '.';
  const double jan5 = 45296 + (13 * 3600 + 7 * 60 + 9) / 86400.0;
  const struct {
    double Value;
    const zuv::rtl::TFormatSettings* Settings;
    const char* Expected;
  } cases[] = {
      {jan5, &colon, "2024-01-05 13:07:09 "},
      {jan5, &dot, "2024-01-05 13.07.09 "},
      {0.0, &colon, "1899-12-30 00:00:00 "},
      {45296 + 86399.9996 / 86400.0, &colon, "2024-01-06 00:00:00 "},  // rounds up to the day
      {std::nan(""), &colon, "Failed Get Datetime "},
      {INFINITY, &colon, "Failed Get Datetime "},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(zuv::kelLog::LogTimeStamp(c.Value, *c.Settings), c.Expected) << c.Value;
  }
}

TEST_F(Log, LogTimeMsgStampsTheLine) {
  TLog log(drive_.Name("stamped.log"), UniqueName("stamp"));
  const double before = zuv::rtl::Now();
  log.LogTimeMsg(u"abc");
  std::string rest;
  const auto lines = SplitCrLf(drive_.Get("stamped.log"), rest);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_TRUE(rest.empty());
  const std::string sep(1, zuv::rtl::FormatSettings().TimeSeparator);
  ASSERT_EQ(lines[0].size(), 23u);
  EXPECT_EQ(lines[0].substr(20), "abc");
  // The stamp is the one of a moment at most a second before the line was written.
  const std::string now = zuv::kelLog::LogTimeStamp(zuv::rtl::Now(), zuv::rtl::FormatSettings());
  const std::string then = zuv::kelLog::LogTimeStamp(before, zuv::rtl::FormatSettings());
  EXPECT_TRUE(lines[0].substr(0, 20) == then || lines[0].substr(0, 20) == now) << lines[0];
  EXPECT_EQ(lines[0].substr(13, 1), sep);
}

TEST_F(Log, AFileThatCannotBeWrittenRaisesAndReleasesTheMutex) {
  std::filesystem::create_directories(drive_.Host("adir"));
  const std::string mutex = UniqueName("fail");
  TLog log(drive_.Name("adir"), mutex);  // a folder, not a file
  try {
    log.LogMsg(u"x");
    FAIL() << "no error";
  } catch (const zuv::rtl::EInOutError& e) {
    EXPECT_NE(e.ErrorCode(), 0u);
  }
  // Another thread (and so any other writer) takes the mutex at once.
  std::atomic<zuv::win::DWORD> wait{0};
  std::thread([&] {
    const zuv::win::HANDLE m = zuv::win::CreateMutexA(nullptr, zuv::win::FALSE, mutex.c_str());
    wait = zuv::win::WaitForMutex(m, 0);
    zuv::win::ReleaseMutex(m);
    zuv::win::CloseHandle(m);
  }).join();
  EXPECT_EQ(wait.load(), zuv::win::WAIT_OBJECT_0);
}

#ifndef _WIN32
// Linux (host): the limit is the process's file-size resource limit, which Windows lacks.
// A file that can take no more (here a file-size limit, as a full disk would) keeps only whole
// lines: the line that did not fit is cut off again, the error names the file and the cause,
// and a later line that fits starts on a line of its own.
TEST_F(Log, ALineTheDiskCannotTakeWholeLeavesNothingBehind) {
  const std::string line(98, 'x');  // 100 bytes with CR LF
  std::string want;
  TLog log(drive_.Name("full\\app.log"), UniqueName("full"));
  log.LogMsg(u"first");
  want += "first\r\n";
  {
    zuv::test::FileSizeLimit limit(1000);
    if (!limit.Ok()) GTEST_FAIL() << "no file-size limit";
    std::string error;
    zuv::win::DWORD code = 0;
    for (int i = 0; i < 20 && error.empty(); ++i) {
      try {
        log.LogMsg(std::u16string(line.begin(), line.end()));
        want += line + "\r\n";
      } catch (const zuv::rtl::EInOutError& e) {
        error = e.what();
        code = e.ErrorCode();
      }
    }
    EXPECT_EQ(code, zuv::win::ERROR_FILE_TOO_LARGE);
    EXPECT_NE(error.find(drive_.Name("full\\app.log")), std::string::npos) << error;
    EXPECT_NE(error.find(zuv::win::SysErrorMessage(zuv::win::ERROR_FILE_TOO_LARGE)),
              std::string::npos)
        << error;
    EXPECT_EQ(drive_.Get("full/app.log"), want);
    // A short line still fits below the limit.
    log.LogMsg(u"ok");
    want += "ok\r\n";
  }
  log.LogMsg(u"after");
  want += "after\r\n";
  EXPECT_EQ(drive_.Get("full/app.log"), want);
}
#endif  // _WIN32

#ifndef _WIN32
// Linux (host): a file that is open can be deleted there at once. On Windows the deletion of a
// file that is open waits until its last handle is closed, so the log's own handle keeps the
// deleted file (and its folder) in place and its next line goes there.
// The log keeps its file open between lines, yet a file deleted or replaced meanwhile gets the
// next line as if the name were opened afresh.
TEST_F(Log, LinesFollowTheNameWhenTheFileIsDeletedOrReplaced) {
  TLog log(drive_.Name("moves\\app.log"), UniqueName("moves"));
  log.LogMsg(u"one");
  std::filesystem::remove(drive_.Host("moves/app.log"));
  log.LogMsg(u"two");
  EXPECT_EQ(drive_.Get("moves/app.log"), "two\r\n");
  std::filesystem::rename(drive_.Host("moves/app.log"), drive_.Host("moves/old.log"));
  std::ofstream(drive_.Host("moves/app.log"), std::ios::binary) << "new\r\n";
  log.LogMsg(u"three");
  EXPECT_EQ(drive_.Get("moves/app.log"), "new\r\nthree\r\n");
  EXPECT_EQ(drive_.Get("moves/old.log"), "two\r\n");
  std::filesystem::remove_all(drive_.Host("moves"));
  log.LogMsg(u"four");  // the folder is made again
  EXPECT_EQ(drive_.Get("moves/app.log"), "four\r\n");
}
#endif  // _WIN32

TEST_F(Log, MsgLogNeedsLogObjAndTracesWhenAsked) {
  ASSERT_EQ(zuv::kelLog::LogObj, nullptr);
  EXPECT_EQ(zuv::test::MessageOf<zuv::rtl::Exception>([] { zuv::kelLog::MsgLog(u"x", true); }),
            "MsgLog: LogObj is not set");
  zuv::test::TraceCapture trace;
  zuv::kelLog::LogObj = new TLog(drive_.Name("msglog.log"), UniqueName("msglog"));
  zuv::kelLog::MsgLog(u"quiet", false);
  zuv::kelLog::MsgLog(u"loud", true);
  delete zuv::kelLog::LogObj;
  zuv::kelLog::LogObj = nullptr;
  std::string rest;
  const auto lines = SplitCrLf(drive_.Get("msglog.log"), rest);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].substr(20), "quiet");
  EXPECT_EQ(lines[1].substr(20), "loud");
  EXPECT_EQ(trace.WaitFor(1), std::vector<std::u16string>{u"loud"});
}

// ---------------------------------------------------------------------------------------
// Writers in several processes

constexpr int kThreads = 4;
#ifdef _WIN32
// Each line is a wait for the system mutex and an open, append and close of the file: under
// Wine every one of them is a round trip to its server (about 1.5 ms a line with 16 writers),
// so fewer lines there; 16,000 still cross between the processes' writes.
constexpr int kLines = 1000;
#else
constexpr int kLines = 5000;
#endif
// Long enough that a line split by another writer would show.
const std::string kFiller(48, '.');

// Built by appending: GCC 12's -Wrestrict takes the chain of + at -O3 for an overlapping copy.
std::string LineOf(int Process, int Thread, int Index) {
  std::string line = "p";
  line += std::to_string(Process);
  line += " t";
  line += std::to_string(Thread);
  line += ' ';
  line += std::to_string(Index);
  line += ' ';
  line += kFiller;
  return line;
}

// The child's part: kThreads threads, each with a TLog of its own, write kLines lines each.
TEST(LogChild, DISABLED_Writer) {
  std::string arg;
  if (!zuv::test::EnterChild(arg)) return;  // a child part, run by its parent test
  std::istringstream parts(arg);
  std::string file, mutex, id;
  std::getline(parts, file, '|');
  std::getline(parts, mutex, '|');
  std::getline(parts, id, '|');
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      TLog log(file, mutex);
      for (int i = 0; i < kLines; ++i) {
        const std::string line = LineOf(std::stoi(id), t, i);
        log.LogMsg(std::u16string(line.begin(), line.end()));
      }
    });
  }
  for (auto& t : threads) t.join();
}

TEST(LogAcrossProcesses, EveryLineArrivesWholeAndOnce) {
  const auto host = std::filesystem::path(std::getenv("TMPDIR")) / UniqueName("shared.log");
  const std::string file = OnDriveZ(host);
  const std::string mutex = UniqueName("shared");
  zuv::test::ChildProcess children[4];
  for (int p = 0; p < 4; ++p) {
    ASSERT_TRUE(children[p].Start("LogChild.DISABLED_Writer",
                                  file + "|" + mutex + "|" + std::to_string(p)));
  }
  for (auto& c : children) EXPECT_EQ(c.Finish(240000), 0);
  std::string rest;
  const auto lines = SplitCrLf(ReadHostFile(host), rest);
  EXPECT_TRUE(rest.empty());
  ASSERT_EQ(lines.size(), static_cast<std::size_t>(4 * kThreads * kLines));
  std::set<std::string> expected;
  for (int p = 0; p < 4; ++p) {
    for (int t = 0; t < kThreads; ++t) {
      for (int i = 0; i < kLines; ++i) expected.insert(LineOf(p, t, i));
    }
  }
  std::set<std::string> seen;
  int bad = 0;
  for (const auto& l : lines) {
    if (expected.count(l) == 0 || !seen.insert(l).second) ++bad;
  }
  EXPECT_EQ(bad, 0);
  EXPECT_EQ(seen.size(), expected.size());
}

// The child's part: takes the log's mutex, says so, and waits to be killed.
TEST(LogChild, DISABLED_Hog) {
  std::string arg;
  if (!zuv::test::EnterChild(arg)) return;  // a child part, run by its parent test
  const std::string mutex = arg.substr(0, arg.find('|'));
  const std::string flag = arg.substr(arg.find('|') + 1);
  const zuv::win::HANDLE m = zuv::win::CreateMutexA(nullptr, zuv::win::FALSE, mutex.c_str());
  ASSERT_EQ(zuv::win::WaitForMutex(m, zuv::win::INFINITE), zuv::win::WAIT_OBJECT_0);
  std::ofstream(flag) << "held";
  for (;;) zuv::rtl::Sleep(1000);
}

// The child's part: takes the log's mutex, leaves half a line in the file, says so, and waits
// to be killed.
TEST(LogChild, DISABLED_TornWriter) {
  std::string arg;
  if (!zuv::test::EnterChild(arg)) return;  // a child part, run by its parent test
  std::istringstream parts(arg);
  std::string mutex, file, flag;
  std::getline(parts, mutex, '|');
  std::getline(parts, file, '|');
  std::getline(parts, flag, '|');
  const zuv::win::HANDLE m = zuv::win::CreateMutexA(nullptr, zuv::win::FALSE, mutex.c_str());
  ASSERT_EQ(zuv::win::WaitForMutex(m, zuv::win::INFINITE), zuv::win::WAIT_OBJECT_0);
  std::ofstream(file, std::ios::binary | std::ios::app) << "half a li";
  std::ofstream(flag) << "held";
  for (;;) zuv::rtl::Sleep(1000);
}

// A writer killed in the middle of a line leaves no part of it once the next writer takes over.
TEST(LogAcrossProcesses, AWriterKilledMidLineLeavesNoTornLine) {
  const auto dir = std::filesystem::path(std::getenv("TMPDIR"));
  const auto host = dir / UniqueName("torn.log");
  const std::string mutex = UniqueName("torn");
  const std::string flag = (dir / (mutex + ".held")).string();
  TLog log(OnDriveZ(host), mutex);
  log.LogMsg(u"before");
  zuv::test::ChildProcess child;
  ASSERT_TRUE(
      child.Start("LogChild.DISABLED_TornWriter", mutex + "|" + host.string() + "|" + flag));
  ASSERT_TRUE(WaitUntil([&] { return std::filesystem::exists(flag); }));
  child.Kill();
  log.LogMsg(u"after");
  EXPECT_EQ(ReadHostFile(host), "before\r\nafter\r\n");
}

TEST(LogAcrossProcesses, AWriterKilledHoldingTheMutexDoesNotStopTheOthers) {
  const auto dir = std::filesystem::path(std::getenv("TMPDIR"));
  const auto host = dir / UniqueName("killed.log");
  const std::string mutex = UniqueName("killed");
  const std::string flag = (dir / (mutex + ".held")).string();
  zuv::test::ChildProcess hog;
  ASSERT_TRUE(hog.Start("LogChild.DISABLED_Hog", mutex + "|" + flag));
  ASSERT_TRUE(WaitUntil([&] { return std::filesystem::exists(flag); }));
  std::atomic<int> written{0};
  std::thread writer([&] {
    TLog log(OnDriveZ(host), mutex);
    for (int i = 0; i < 100; ++i) {
      log.LogMsg(u"after " + std::u16string(1, static_cast<char16_t>(u'0' + i % 10)));
      ++written;
    }
  });
  zuv::rtl::Sleep(100);
  EXPECT_EQ(written.load(), 0);  // waiting for the hog
  hog.Kill();
  writer.join();
  std::string rest;
  EXPECT_EQ(SplitCrLf(ReadHostFile(host), rest).size(), 100u);
  EXPECT_TRUE(rest.empty());
}

}  // namespace
