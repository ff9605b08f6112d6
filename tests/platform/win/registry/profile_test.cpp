// The profile functions: the reading rules, where writes put new lines, the Win32 buffer
// rules, refused writes, the kept file between changes, and writers in several processes,
// one of them killed in the middle of a write.
#include "zuvedazaro/platform/win/registry/profile.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <random>
#include <string>
#include <thread>

#include "support/hostfiles.h"
#include "support/locale.h"
#include "support/sandbox.h"
#include "support/tempdrive.h"
#include "threads/spawn.h"
#include "zuvedazaro/platform/win/files/attrib.h"

namespace zuv::win {
namespace {

namespace fs = std::filesystem;
using Strings = std::vector<std::string>;

class Profile : public ::testing::Test {
 protected:
  void SetUp() override { fs::create_directories(drive_.Host("windows")); }
  std::string Read(const char* Section, const char* Key, const char* File = "C:\\t.ini") {
    std::string v;
    return ReadProfileString(File, Section, Key, v) ? v : "<missing>";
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
  EXPECT_EQ(ReadProfileSections("C:\\t.ini"), (Strings{"Main", "Other", "Open", "Empty"}));
  EXPECT_EQ(ReadProfileKeys("C:\\t.ini", "MAIN"),
            (Strings{"Name", "quoted", "single", "half", "semi", "bare line", "eq"}));
  EXPECT_EQ(ReadProfileSection("C:\\t.ini", "Other"), (Strings{"k=other"}));
  EXPECT_EQ(ReadProfileSection("C:\\t.ini", "main")[1], "quoted=\"  kept inside  \"");
}

TEST_F(Profile, ABareNameIsAFileOfTheWindowsFolder) {
  EXPECT_EQ(ProfileFileName("a.ini"), "C:\\windows\\a.ini");
  EXPECT_EQ(ProfileFileName("sub\\a.ini"), "C:\\sub\\a.ini");
  EXPECT_EQ(ProfileFileName(""), "");
  ASSERT_TRUE(WriteProfileString("a.ini", "S", "k", "v"));
  EXPECT_EQ(test::ReadHostFile(drive_.Host("windows/a.ini")), "[S]\r\nk=v\r\n");
  EXPECT_TRUE(ProfileFileExists("A.INI"));
  EXPECT_FALSE(ProfileFileExists("C:\\a.ini"));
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
  ASSERT_TRUE(WriteProfileString("C:\\t.ini", "a", "new", "n"));
  ASSERT_TRUE(WriteProfileString("C:\\t.ini", "A", "Y", "two"));  // keeps the key's spelling
  ASSERT_TRUE(WriteProfileString("C:\\t.ini", "B", "first", "f"));
  ASSERT_TRUE(WriteProfileString("C:\\t.ini", "D", "d", "v 1"));
  ASSERT_TRUE(WriteProfileString("C:\\t.ini", " d ", " D ", "v 1"));  // the same section and key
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
  ASSERT_TRUE(WriteProfileString("C:\\d.ini", "s", "A", nullptr));
  EXPECT_EQ(drive_.Get("d.ini"), "[S]\r\nb=2\r\n[T]\r\nt=1\r\n[s]\r\nc=3\r\n");
  ASSERT_TRUE(WriteProfileString("C:\\d.ini", "S", nullptr, nullptr));
  EXPECT_EQ(drive_.Get("d.ini"), "[T]\r\nt=1\r\n");
  // Deleting what is not there writes nothing and makes no file.
  ASSERT_TRUE(WriteProfileString("C:\\none.ini", "S", "k", nullptr));
  EXPECT_FALSE(fs::exists(drive_.Host("none.ini")));
}

TEST_F(Profile, FilesWithAByteOrderMarkAreReadAndWrittenInTheirEncoding) {
  // "Straße" in UTF-8 and UTF-16LE, handed over in code page 1252.
  test::ScopedLocale cp1252(1252, 0);
  drive_.Put("u8.ini",
             "\xEF\xBB\xBF[S]\nname=Stra\xC3\x9F"
             "e\n");
  EXPECT_EQ(Read("S", "name", "C:\\u8.ini"),
            "Stra\xDF"
            "e");
  std::string u16 = "\xFF\xFE";
  for (const char c : std::string("[S]\r\nk=v\r\n")) {
    u16 += c;
    u16 += '\0';
  }
  drive_.Put("u16.ini", u16);
  EXPECT_EQ(Read("S", "k", "C:\\u16.ini"), "v");
  ASSERT_TRUE(WriteProfileString("C:\\u16.ini", "S", "n", "\xDF"));
  const std::string out = drive_.Get("u16.ini");
  EXPECT_EQ(out.substr(0, 2), "\xFF\xFE");
  EXPECT_EQ(out.substr(out.size() - 10), std::string("n\0=\0\xDF\0\r\0\n\0", 10));
  EXPECT_EQ(Read("S", "n", "C:\\u16.ini"), "\xDF");
}

TEST_F(Profile, TheWin32CallsFollowTheBufferRules) {
  drive_.Put("t.ini", "[One]\r\na=alpha\r\nbb=2\r\n[Two]\r\nn= -12x\r\n");
  const char* f = "C:\\t.ini";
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
  EXPECT_EQ(GetPrivateProfileStringA("x", "y", "d", buf, sizeof buf, "C:\\missing.ini"), 1u);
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
    EXPECT_FALSE(WriteProfileString("C:\\t.ini", c.Section, c.Key.c_str(), c.Value.c_str()))
        << c.Section << "/" << c.Key << "/" << c.Value;
  }
  EXPECT_EQ(drive_.Get("t.ini"), before);
  SetLastError(0);
  EXPECT_FALSE(WritePrivateProfileStringA("S", "k", "x\r\ny=1", "C:\\t.ini"));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  EXPECT_FALSE(WritePrivateProfileStringA("S", "k", "v", "C:\\no\\such\\t.ini"));
  EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
  ASSERT_TRUE(SetFileAttributesA("C:\\t.ini", FILE_ATTRIBUTE_READONLY));
  EXPECT_FALSE(WritePrivateProfileStringA("S", "k", "new", "C:\\t.ini"));
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  EXPECT_EQ(drive_.Get("t.ini"), before);
}

TEST_F(Profile, ARewriteKeepsTheModeAndHiddenBitAndSetsTheArchiveBit) {
  drive_.Put("t.ini", "[S]\r\n");
  fs::permissions(drive_.Host("t.ini"), fs::perms(0640));
  ASSERT_TRUE(SetFileAttributesA("C:\\t.ini", FILE_ATTRIBUTE_HIDDEN));
  ASSERT_TRUE(WritePrivateProfileStringA("S", "k", "v", "C:\\t.ini"));
  EXPECT_EQ(fs::status(drive_.Host("t.ini")).permissions() & fs::perms::all, fs::perms(0640));
  EXPECT_EQ(GetFileAttributesA("C:\\t.ini") & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE),
            FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE);
}

TEST_F(Profile, AFileWithALongNameIsWrittenUnderALockOfItsOwn) {
  const std::string name(250, 'n');  // ".NAME.lock" would pass 255 bytes
  ASSERT_TRUE(WriteProfileString("C:\\" + name + ".ini", "S", "k", "v"));
  EXPECT_EQ(drive_.Get(name + ".ini"), "[S]\r\nk=v\r\n");
  EXPECT_EQ(Read("S", "k", ("C:\\" + name + ".ini").c_str()), "v");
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
  const std::string file = (drive_.Folder() / "shared.ini").string();
  const std::string win = "Z:" + file;  // the children have no drive map of their own
  const pid_t a = test::SpawnChild("ProfileChild.DISABLED_Writer", win + "|a");
  const pid_t b = test::SpawnChild("ProfileChild.DISABLED_Writer", win + "|b");
  ASSERT_GT(a, 0);
  ASSERT_GT(b, 0);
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
  EXPECT_EQ(test::WaitChild(a), 0);
  EXPECT_EQ(test::WaitChild(b), 0);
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
  const std::string win = "Z:" + host.string();
  ASSERT_TRUE(WriteProfileString(win, "S", "k", std::string(kBig, 'x').c_str()));
  std::mt19937 random(7);
  for (int round = 0; round < 8; ++round) {
    const std::string old = test::ReadHostFile(host);
    ASSERT_GT(old.size(), 7u);
    const char before = old[7];
    const pid_t pid = test::SpawnChild("ProfileChild.DISABLED_EndlessWriter", win);
    ASSERT_GT(pid, 0);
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
    ::kill(pid, SIGKILL);
    test::WaitChild(pid);
    const std::string data = test::ReadHostFile(host);
    ASSERT_EQ(data.size(), kBig + 9) << "round " << round;
    ASSERT_EQ(data.substr(0, 7), "[S]\r\nk=");
    const char c = data[7];
    EXPECT_EQ(data, "[S]\r\nk=" + std::string(kBig, c) + "\r\n") << "round " << round;
  }
}

}  // namespace
}  // namespace zuv::win
