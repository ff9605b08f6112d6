// The profile functions: the reading rules, where writes put new lines, the Win32 buffer
// rules, refused writes, the kept file between changes, and writers in several processes,
// one of them killed in the middle of a write.
#include "zuvedazaro/platform/win/registry/profile.h"

#include <gtest/gtest.h>
#ifndef _WIN32
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <chrono>
#include <filesystem>
#include <random>
#include <string>
#include <thread>

#include "support/hostfiles.h"
#include "support/locale.h"
#include "support/sandbox.h"
#include "support/tempdrive.h"
#include "support/childprocess.h"
#ifdef _WIN32
#include "support/hostsystem.h"
#include "zuvedazaro/platform/win/files/files_system.h"
#else
#endif
#include "zuvedazaro/platform/win/files/attrib.h"

namespace zuv::win {
namespace {

namespace fs = std::filesystem;
using Strings = std::vector<std::string>;

// Every test has a fresh folder: on Linux drive C: (with its Windows folder), on Windows a
// folder of the sandbox. F("t.ini") is the Windows name of a file there.
class Profile : public ::testing::Test {
 protected:
#ifndef _WIN32
  void SetUp() override { fs::create_directories(drive_.Host("windows")); }
#endif
  std::string F(std::string_view Relative) const { return drive_.Name(Relative); }
  std::string Read(const char* Section, const char* Key, const std::string& File = {}) {
    std::string v;
    return ReadProfileString(File.empty() ? F("t.ini") : File, Section, Key, v) ? v : "<missing>";
  }
  test::TempDrive drive_;
};

TEST_F(Profile, ReadingFollowsTheWindowsRules) {
  drive_.Put("t.ini",
             "top=before any section\r\n"
             "[Main]\r\n"
             "  Name  =  spaced value  \r\n"
             "name=second wins nothing\n"
             "quoted=\"  kept inside  \"\r"
             "single='x'\r\n"
             "half=\"open\r\n"
             "; comment=not a key\r\n"
             "  ;indented=comment too\r\n"
             "semi=a;b\r\n"
             "bare line\r\n"
             "eq==x\r\n"
             "[ Other ]\r\n"
             "k=other\r\n"
             "[main]\r\n"
             "late=in a second block\r\n"
             "[Open\r\n"
             "k=unclosed header\r\n"
             "[Empty]\r\n"
             "last=no line end");
  struct Case {
    const char* Section;
    const char* Key;
    const char* Value;
  };
  const Case cases[] = {
      {"main", "NAME", "spaced value"},
      {"Main", "quoted", "  kept inside  "},
      {"Main", "single", "x"},
      {"Main", "half", "\"open"},
      {"Main", "semi", "a;b"},
      {"Main", "bare line", ""},
      {"Main", "eq", "=x"},
      {"Main", "comment", "<missing>"},
      {"Main", ";indented", "<missing>"},
      {"Main", "top", "<missing>"},
      {"Main", "late", "<missing>"},
      {"OTHER", "k", "other"},
      {"Open", "k", "unclosed header"},
      {"Empty", "last", "no line end"},
      {"None", "k", "<missing>"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Read(c.Section, c.Key), c.Value) << c.Section << "/" << c.Key;
  }
  EXPECT_EQ(ReadProfileSections(F("t.ini")), (Strings{"Main", "Other", "Open", "Empty"}));
  EXPECT_EQ(ReadProfileKeys(F("t.ini"), "MAIN"),
            (Strings{"Name", "quoted", "single", "half", "semi", "bare line", "eq"}));
  EXPECT_EQ(ReadProfileSection(F("t.ini"), "Other"), (Strings{"k=other"}));
  EXPECT_EQ(ReadProfileSection(F("t.ini"), "main")[1], "quoted=\"  kept inside  \"");
}

TEST_F(Profile, ABareNameIsAFileOfTheWindowsFolder) {
#ifdef _WIN32
  // The system's Windows folder, which the tests leave alone: the names only.
  char windows[1024];
  const uint32_t n = GetWindowsDirectoryA(windows, sizeof windows);
  ASSERT_GT(n, 0u);
  EXPECT_EQ(ProfileFileName("a.ini"), std::string(windows, n) + "\\a.ini");
#else
  EXPECT_EQ(ProfileFileName("a.ini"), "C:\\windows\\a.ini");
#endif
  EXPECT_EQ(ProfileFileName("sub\\a.ini"), F("sub/a.ini"));  // against the current folder
  EXPECT_EQ(ProfileFileName(""), "");
#ifndef _WIN32
  ASSERT_TRUE(WriteProfileString("a.ini", "S", "k", "v"));
  EXPECT_EQ(test::ReadHostFile(drive_.Host("windows/a.ini")), "[S]\r\nk=v\r\n");
  EXPECT_TRUE(ProfileFileExists("A.INI"));
#endif
  EXPECT_FALSE(ProfileFileExists(F("a.ini")));
}

TEST_F(Profile, WritesPutNewKeysAfterTheLastKeyAndKeepEverythingElse) {
  drive_.Put("t.ini",
             "; header comment\n"
             "[A]\n"
             "x=1\n"
             "y = 2\n"
             "; trailing comment of A\n"
             "\n"
             "[B]\n"
             "[C]\n"
             "z=3\n");
  ASSERT_TRUE(WriteProfileString(F("t.ini"), "a", "new", "n"));
  ASSERT_TRUE(WriteProfileString(F("t.ini"), "A", "Y", "two"));  // keeps the key's spelling
  ASSERT_TRUE(WriteProfileString(F("t.ini"), "B", "first", "f"));
  ASSERT_TRUE(WriteProfileString(F("t.ini"), "D", "d", "v 1"));
  ASSERT_TRUE(WriteProfileString(F("t.ini"), " d ", " D ", "v 1"));  // the same section and key
  EXPECT_EQ(drive_.Get("t.ini"),
            "; header comment\r\n"
            "[A]\r\n"
            "x=1\r\n"
            "y=two\r\n"
            "new=n\r\n"
            "; trailing comment of A\r\n"
            "\r\n"
            "[B]\r\n"
            "first=f\r\n"
            "[C]\r\n"
            "z=3\r\n"
            "[D]\r\n"
            "d=v 1\r\n");
  // Deleting a key, then a section (every block of that name).
  drive_.Put("d.ini", "[S]\r\na=1\r\nb=2\r\na=dup\r\n[T]\r\nt=1\r\n[s]\r\nc=3\r\n");
  ASSERT_TRUE(WriteProfileString(F("d.ini"), "s", "A", nullptr));
  EXPECT_EQ(drive_.Get("d.ini"), "[S]\r\nb=2\r\n[T]\r\nt=1\r\n[s]\r\nc=3\r\n");
  ASSERT_TRUE(WriteProfileString(F("d.ini"), "S", nullptr, nullptr));
  EXPECT_EQ(drive_.Get("d.ini"), "[T]\r\nt=1\r\n");
  // Deleting what is not there writes nothing and makes no file.
  ASSERT_TRUE(WriteProfileString(F("none.ini"), "S", "k", nullptr));
  EXPECT_FALSE(fs::exists(drive_.Host("none.ini")));
}

TEST_F(Profile, FilesWithAByteOrderMarkAreReadAndWrittenInTheirEncoding) {
  // "Straße" in UTF-8 and UTF-16LE, handed over in code page 1252.
  test::ScopedLocale cp1252(1252, 0);
  drive_.Put("u8.ini",
             "\xEF\xBB\xBF[S]\nname=Stra\xC3\x9F"
             "e\n");
  EXPECT_EQ(Read("S", "name", F("u8.ini")),
            "Stra\xDF"
            "e");
  std::string u16 = "\xFF\xFE";
  for (const char c : std::string("[S]\r\nk=v\r\n")) {
    u16 += c;
    u16 += '\0';
  }
  drive_.Put("u16.ini", u16);
  EXPECT_EQ(Read("S", "k", F("u16.ini")), "v");
  ASSERT_TRUE(WriteProfileString(F("u16.ini"), "S", "n", "\xDF"));
  const std::string out = drive_.Get("u16.ini");
  EXPECT_EQ(out.substr(0, 2), "\xFF\xFE");
  EXPECT_EQ(out.substr(out.size() - 10), std::string("n\0=\0\xDF\0\r\0\n\0", 10));
  EXPECT_EQ(Read("S", "n", F("u16.ini")), "\xDF");
}

TEST_F(Profile, TheWin32CallsFollowTheBufferRules) {
  drive_.Put("t.ini", "[One]\r\na=alpha\r\nbb=2\r\n[Two]\r\nn= -12x\r\n");
  const std::string file = F("t.ini");
  const char* f = file.c_str();
  char buf[64];
  EXPECT_EQ(GetPrivateProfileStringA("one", "A", "d", buf, sizeof buf, f), 5u);
  EXPECT_STREQ(buf, "alpha");
  EXPECT_EQ(GetPrivateProfileStringA("one", "zz", "def  ", buf, sizeof buf, f), 3u);
  EXPECT_STREQ(buf, "def");  // trailing blanks of the default dropped
  EXPECT_EQ(GetPrivateProfileStringA("one", "a", "", buf, 4, f), 3u);
  EXPECT_STREQ(buf, "alp");  // cut
  EXPECT_EQ(GetPrivateProfileStringA("One", nullptr, nullptr, buf, sizeof buf, f), 5u);
  EXPECT_EQ(std::string(buf, 6), std::string("a\0bb\0\0", 6));
  EXPECT_EQ(GetPrivateProfileStringA("One", nullptr, nullptr, buf, 4, f), 2u);
  EXPECT_EQ(std::string(buf, 4), std::string("a\0\0\0", 4));  // cut, then two NULs
  buf[1] = 'x';
  EXPECT_EQ(GetPrivateProfileStringA("None", nullptr, nullptr, buf, sizeof buf, f), 0u);
  EXPECT_EQ(std::string(buf, 2), std::string("\0\0", 2));  // an empty list
  EXPECT_EQ(GetPrivateProfileSectionNamesA(buf, sizeof buf, f), 8u);
  EXPECT_EQ(std::string(buf, 9), std::string("One\0Two\0\0", 9));
  EXPECT_EQ(GetPrivateProfileSectionA("one", buf, sizeof buf, f), 13u);
  EXPECT_EQ(std::string(buf, 14), std::string("a=alpha\0bb=2\0\0", 14));
  EXPECT_EQ(static_cast<int32_t>(GetPrivateProfileIntA("Two", "n", 7, f)), -12);
  EXPECT_EQ(GetPrivateProfileIntA("One", "a", 7, f), 0u);  // no digits
  EXPECT_EQ(GetPrivateProfileIntA("One", "none", 7, f), 7u);
  EXPECT_EQ(GetPrivateProfileStringA("x", "y", "d", buf, sizeof buf, F("missing.ini").c_str()), 1u);
  EXPECT_TRUE(WritePrivateProfileStringA(nullptr, nullptr, nullptr, f));  // flush
  EXPECT_FALSE(WritePrivateProfileStringA(nullptr, "k", "v", f));
  // Values are read whole, however long.
  const std::string longValue(100000, 'q');
  ASSERT_TRUE(WritePrivateProfileStringA("Long", "v", longValue.c_str(), f));
  EXPECT_EQ(Read("Long", "v"), longValue);
}

TEST_F(Profile, WritesThatWouldAddLinesOrCannotReplaceTheFileAreRefused) {
  drive_.Put("t.ini", "[S]\r\nk=v\r\n");
  const std::string before = drive_.Get("t.ini");
  struct Case {
    std::string Section, Key, Value;
  };
  const Case cases[] = {
      {"S", "k", "x\r\n[Other]\r\nk=v"},
      {"S", "k", "a\nb"},
      {"S", "k", "a\rb"},
      {"S]", "k", "v"},
      {"S\r\n", "k", "v"},
      {"S", "k=1", "v"},
      {"S", "[T]", "v"},
      {"S", ";c", "v"},
      {"S", "a\nb", "v"},
      {std::string("S\0", 2), "k", "v"},
  };
  for (const Case& c : cases) {
    SetLastError(0);
    EXPECT_FALSE(WriteProfileString(F("t.ini"), c.Section, c.Key.c_str(), c.Value.c_str()))
        << c.Section << "/" << c.Key << "/" << c.Value;
  }
  EXPECT_EQ(drive_.Get("t.ini"), before);
  SetLastError(0);
  EXPECT_FALSE(WritePrivateProfileStringA("S", "k", "x\r\ny=1", F("t.ini").c_str()));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  EXPECT_FALSE(WritePrivateProfileStringA("S", "k", "v", F("no/such/t.ini").c_str()));
  EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
  ASSERT_TRUE(SetFileAttributesA(F("t.ini").c_str(), FILE_ATTRIBUTE_READONLY));
  EXPECT_FALSE(WritePrivateProfileStringA("S", "k", "new", F("t.ini").c_str()));
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  EXPECT_EQ(drive_.Get("t.ini"), before);
}

TEST_F(Profile, ARewriteKeepsTheModeAndHiddenBitAndSetsTheArchiveBit) {
  drive_.Put("t.ini", "[S]\r\n");
#ifndef _WIN32
  fs::permissions(drive_.Host("t.ini"), fs::perms(0640));  // the host's mode, on Linux
#endif
  ASSERT_TRUE(SetFileAttributesA(F("t.ini").c_str(), FILE_ATTRIBUTE_HIDDEN));
  ASSERT_TRUE(WritePrivateProfileStringA("S", "k", "v", F("t.ini").c_str()));
#ifndef _WIN32
  EXPECT_EQ(fs::status(drive_.Host("t.ini")).permissions() & fs::perms::all, fs::perms(0640));
#endif
  EXPECT_EQ(
      GetFileAttributesA(F("t.ini").c_str()) & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE),
      FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE);
}

TEST_F(Profile, AFileWithALongNameIsWrittenUnderALockOfItsOwn) {
  const std::string name(250, 'n');  // ".NAME.lock" would pass 255 bytes
  ASSERT_TRUE(WriteProfileString(F(name + ".ini"), "S", "k", "v"));
  EXPECT_EQ(drive_.Get(name + ".ini"), "[S]\r\nk=v\r\n");
  EXPECT_EQ(Read("S", "k", F(name + ".ini")), "v");
}

TEST_F(Profile, AChangedFileIsReadAgainEvenWithTheSameSize) {
  drive_.Put("t.ini", "[S]\r\nk=1\r\n");
  EXPECT_EQ(Read("S", "k"), "1");
  // Rewritten in place, same size: its time differs.
  drive_.Put("t.ini", "[S]\r\nk=2\r\n");
  fs::last_write_time(drive_.Host("t.ini"),
                      fs::last_write_time(drive_.Host("t.ini")) + std::chrono::seconds(1));
  EXPECT_EQ(Read("S", "k"), "2");
  // Replaced by another file of the same size and time: its inode differs.
  const auto time = fs::last_write_time(drive_.Host("t.ini"));
  drive_.Put("new.ini", "[S]\r\nk=3\r\n");
  fs::last_write_time(drive_.Host("new.ini"), time);
  fs::rename(drive_.Host("new.ini"), drive_.Host("t.ini"));
  EXPECT_EQ(Read("S", "k"), "3");
  fs::remove(drive_.Host("t.ini"));
  EXPECT_EQ(Read("S", "k"), "<missing>");
}

// ---------------------------------------------------------------------------------------
// Several processes

constexpr int kKeys = 60;

// The child's part: writes kKeys keys of its own into the file given ("FILE|TAG").
TEST(ProfileChild, DISABLED_Writer) {
  std::string arg;
  if (!test::EnterChild(arg)) return;  // a child part, run by its parent test
  const std::size_t bar = arg.find('|');
  const std::string file = arg.substr(0, bar), tag = arg.substr(bar + 1);
  for (int i = 0; i < kKeys; ++i) {
    const std::string key = tag + std::to_string(i);
    ASSERT_TRUE(WriteProfileString(file, "S", key.c_str(), tag.c_str()));
  }
}

TEST_F(Profile, WritersInSeveralProcessesAndThreadsLoseNothing) {
#ifdef _WIN32
  const std::string win = F("shared.ini");
  test::ChildProcess a, b;
  ASSERT_TRUE(a.Start("ProfileChild.DISABLED_Writer", win + "|a"));
  ASSERT_TRUE(b.Start("ProfileChild.DISABLED_Writer", win + "|b"));
#else
  const std::string file = (drive_.Folder() / "shared.ini").string();
  const std::string win = "Z:" + file;  // the children have no drive map of their own
  const pid_t a = test::SpawnChild("ProfileChild.DISABLED_Writer", win + "|a");
  const pid_t b = test::SpawnChild("ProfileChild.DISABLED_Writer", win + "|b");
  ASSERT_GT(a, 0);
  ASSERT_GT(b, 0);
#endif
  std::thread t([&] {
    for (int i = 0; i < kKeys; ++i) {
      const std::string key = std::string("t").append(std::to_string(i));
      EXPECT_TRUE(WriteProfileString(win, "S", key.c_str(), "t"));
    }
  });
  for (int i = 0; i < kKeys; ++i) {
    const std::string key = std::string("m").append(std::to_string(i));
    EXPECT_TRUE(WriteProfileString(win, "S", key.c_str(), "m"));
  }
  t.join();
#ifdef _WIN32
  EXPECT_EQ(a.Finish(), 0);
  EXPECT_EQ(b.Finish(), 0);
#else
  EXPECT_EQ(test::WaitChild(a), 0);
  EXPECT_EQ(test::WaitChild(b), 0);
#endif
  EXPECT_EQ(ReadProfileKeys(win, "S").size(), 4u * kKeys);
  for (const char* tag : {"a", "b", "t", "m"}) {
    std::string v;
    for (int i = 0; i < kKeys; ++i) {
      ASSERT_TRUE(ReadProfileString(win, "S", tag + std::to_string(i), v)) << tag << i;
      EXPECT_EQ(v, tag);
    }
  }
}

constexpr std::size_t kBig = 400000;

// The child's part: rewrites one large value over and over until it is killed.
TEST(ProfileChild, DISABLED_EndlessWriter) {
  std::string file;
  if (!test::EnterChild(file)) return;  // a child part, run by its parent test
  for (int i = 0;; ++i) {
    const std::string value(kBig, static_cast<char>('a' + i % 26));
    WriteProfileString(file, "S", "k", value.c_str());
  }
}

TEST_F(Profile, AWriterKilledInTheMiddleLeavesTheOldOrTheNewFile) {
  const fs::path host = drive_.Folder() / "big.ini";
#ifdef _WIN32
  const std::string win = F("big.ini");
#else
  const std::string win = "Z:" + host.string();
#endif
  ASSERT_TRUE(WriteProfileString(win, "S", "k", std::string(kBig, 'x').c_str()));
  std::mt19937 random(7);
  for (int round = 0; round < 8; ++round) {
    const std::string old = test::ReadHostFile(host);
    ASSERT_GT(old.size(), 7u);
    const char before = old[7];
#ifdef _WIN32
    test::ChildProcess child;
    ASSERT_TRUE(child.Start("ProfileChild.DISABLED_EndlessWriter", win));
#else
    const pid_t pid = test::SpawnChild("ProfileChild.DISABLED_EndlessWriter", win);
    ASSERT_GT(pid, 0);
#endif
    // Killed only once it is writing: after its first replacement, at a random moment.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    bool writing = false;
    while (!writing && std::chrono::steady_clock::now() < deadline) {
      const std::string now = test::ReadHostFile(host);
      writing = now.size() > 7 && now[7] != before;
      if (!writing) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_TRUE(writing) << "the writer never replaced the file in round " << round;
    std::this_thread::sleep_for(std::chrono::microseconds(random() % 20000));
#ifdef _WIN32
    child.Kill();  // TerminateProcess: no chance to clean up, as SIGKILL
#else
    ::kill(pid, SIGKILL);
    test::WaitChild(pid);
#endif
#ifdef _WIN32
    if (test::UnderWine() && !fs::exists(host)) {
      // Wine 8.0's ReplaceFileW, which the atomic writer uses, is two renames: the old file to
      // a temporary name of the folder (removed when the call's handle closes), then the new
      // one into place. A writer killed between them leaves no file of the name: the new
      // content is whole only in the writer's own temporary, and the old one may be gone.
      // (Windows replaces the name in one step.) What is checked here is that a whole content
      // is left in the folder; it goes back in its place for the checks and the next round.
      bool found = false;
      for (const auto& entry : fs::directory_iterator(drive_.Folder())) {
        if (entry.is_regular_file() && entry.file_size() == kBig + 9) {
          fs::rename(entry.path(), host);
          found = true;
          break;
        }
      }
      ASSERT_TRUE(found) << "no whole content left in round " << round;
    }
#endif
    const std::string data = test::ReadHostFile(host);
    ASSERT_EQ(data.size(), kBig + 9) << "round " << round;
    ASSERT_EQ(data.substr(0, 7), "[S]\r\nk=");
    const char c = data[7];
    EXPECT_EQ(data, "[S]\r\nk=" + std::string(kBig, c) + "\r\n") << "round " << round;
  }
}

}  // namespace
}  // namespace zuv::win
