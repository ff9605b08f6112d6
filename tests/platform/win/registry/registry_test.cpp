// The registry: keys and values through the Win32 calls, their buffer rules, names without
// regard to case, subtrees, the machine hive without write access, and several writers. On
// Windows the tests run in the registry sandbox (support/registry_sandbox.h), whose keys stand
// for the predefined ones; the SQLite store's own tests (its files, settings and the machine
// database without write access) are Linux's.
#include "zuvedazaro/platform/win/registry/registry.h"

#include <gtest/gtest.h>
#ifndef _WIN32
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "support/locale.h"
#include "support/childprocess.h"
#ifdef _WIN32
#include "support/hostsystem.h"
#include "support/registry_sandbox.h"
#include "zuvedazaro/platform/win/kernel/sync.h"
// The shield last: the system's own calls below, without its macros over the library's names.
#include "zuvedazaro/platform/win/host/win32_api.h"
#else
#include "support/sandbox.h"
#include "zuvedazaro/platform/win/process/pipes.h"
#endif

namespace zuv::win {
namespace {

namespace fs = std::filesystem;

// Closes a key handle at the end of its scope.
class Key {
 public:
  Key() = default;
  explicit Key(HKEY H) : h_(H) {}
  ~Key() {
    if (h_ != 0) RegCloseKey(h_);
  }
  Key(const Key&) = delete;
  Key& operator=(const Key&) = delete;
  HKEY* Out() { return &h_; }
  operator HKEY() const { return h_; }

 private:
  HKEY h_ = 0;
};

LSTATUS Create(HKEY Root, const char* Path, Key& Out, REGSAM Sam = KEY_ALL_ACCESS,
               DWORD* Disposition = nullptr) {
  return RegCreateKeyExA(Root, Path, 0, nullptr, REG_OPTION_NON_VOLATILE, Sam, nullptr, Out.Out(),
                         Disposition);
}

LSTATUS Open(HKEY Root, const char* Path, Key& Out, REGSAM Sam = KEY_READ) {
  return RegOpenKeyExA(Root, Path, 0, Sam, Out.Out());
}

LSTATUS Set(HKEY K, const char* Name, DWORD Type, std::string_view Data) {
  return RegSetValueExA(K, Name, 0, Type, reinterpret_cast<const uint8_t*>(Data.data()),
                        static_cast<DWORD>(Data.size()));
}

LSTATUS SetText(HKEY K, const char* Name, const std::string& Text) {
  return Set(K, Name, REG_SZ, std::string_view(Text.c_str(), Text.size() + 1));
}

// The stored bytes of a value (empty, with Rc set, when it cannot be read).
std::string Get(HKEY K, const char* Name, DWORD* Type = nullptr, LSTATUS* Rc = nullptr) {
  DWORD size = 0;
  LSTATUS rc = RegQueryValueExA(K, Name, nullptr, Type, nullptr, &size);
  std::string data(size, '\0');
  if (rc == ERROR_SUCCESS) {
    rc = RegQueryValueExA(K, Name, nullptr, Type, reinterpret_cast<uint8_t*>(data.data()), &size);
    data.resize(size);
  }
  if (Rc != nullptr) *Rc = rc;
  return rc == ERROR_SUCCESS ? data : std::string();
}

std::vector<std::string> ValueNames(HKEY K) {
  std::vector<std::string> names;
  for (DWORD i = 0;; ++i) {
    char name[MAX_VALUE_NAME + 1];
    DWORD len = sizeof name;
    const LSTATUS rc = RegEnumValueA(K, i, name, &len, nullptr, nullptr, nullptr, nullptr);
    if (rc == static_cast<LSTATUS>(ERROR_NO_MORE_ITEMS)) break;
    EXPECT_EQ(rc, ERROR_SUCCESS);
    if (rc != ERROR_SUCCESS) break;
    names.emplace_back(name, len);
  }
  return names;
}

std::vector<std::string> SubkeyNames(HKEY K) {
  std::vector<std::string> names;
  for (DWORD i = 0;; ++i) {
    char name[MAX_KEY_NAME + 1];
    DWORD len = sizeof name;
    const LSTATUS rc = RegEnumKeyExA(K, i, name, &len, nullptr, nullptr, nullptr, nullptr);
    if (rc == static_cast<LSTATUS>(ERROR_NO_MORE_ITEMS)) break;
    EXPECT_EQ(rc, ERROR_SUCCESS);
    if (rc != ERROR_SUCCESS) break;
    names.emplace_back(name, len);
  }
  return names;
}

bool Exists(HKEY Root, const char* Path) {
  Key k;
  return Open(Root, Path, k) == ERROR_SUCCESS;
}

using Names = std::vector<std::string>;

// True under Wine, where some promises are kept differently. The orders of enumeration:
// Windows and the Linux store give subkeys in the order of their upper-cased names ("_" after
// the letters) and values in the order they were first written; Wine 8.0 orders subkeys by
// their lower-cased names ("_" before the letters) and keeps values sorted by name as well.
bool OnWine() {
#ifdef _WIN32
  return test::UnderWine();
#else
  return false;
#endif
}

#ifdef _WIN32
// Every test starts from an empty sandbox, as each Linux test from fresh databases.
class Registry : public ::testing::Test {
 protected:
  void SetUp() override { test::ResetRegistrySandbox(); }
};
#else
// Every test gets registry databases of its own, in a fresh folder of the sandbox.
class Registry : public ::testing::Test {
 protected:
  void SetUp() override {
    static int count = 0;
    dir_ = test::Sandbox::Root() / ("registry-" + std::to_string(++count));
    SetRegistrySettings({dir_.string(), {}, {}});
  }
  // Tests that change the environment get the sandbox's settings back, whatever failed.
  void TearDown() override {
    setenv("ZUV_REGISTRY_DIR", (test::Sandbox::Root() / "registry").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (test::Sandbox::Root() / "config").c_str(), 1);
    unsetenv("ZUV_MACHINE_REGISTRY");
    unsetenv("ZUV_ADMIN");
    ReloadRegistrySettings();
  }

  fs::path dir_;
};
#endif

// ---------------------------------------------------------------------------------------
// Keys

TEST_F(Registry, KeysAreCreatedLevelByLevelAndOpenedByAnySpelling) {
  Key deep;
  DWORD disposition = 0;
  ASSERT_EQ(Create(HKEY_CURRENT_USER, "Software\\Zuv\\Deep", deep, KEY_ALL_ACCESS, &disposition),
            ERROR_SUCCESS);
  EXPECT_EQ(disposition, REG_CREATED_NEW_KEY);
  Key again;
  ASSERT_EQ(Create(HKEY_CURRENT_USER, "SOFTWARE\\zuv\\deep\\", again, KEY_READ, &disposition),
            ERROR_SUCCESS);
  EXPECT_EQ(disposition, REG_OPENED_EXISTING_KEY);
  EXPECT_TRUE(Exists(HKEY_CURRENT_USER, "software\\ZUV"));
  EXPECT_TRUE(Exists(HKEY_CURRENT_USER, "Software\\Zuv\\Deep\\"));
  // The spelling of the first creation is kept.
  Key soft;
  ASSERT_EQ(Open(HKEY_CURRENT_USER, "software", soft), ERROR_SUCCESS);
#ifdef _WIN32
  const Names fresh{"Zuv"};  // the sandbox's user hive starts empty
#else
  // "Microsoft" holds the shell folders every fresh user hive of the store starts with.
  const Names fresh{"Microsoft", "Zuv"};
#endif
  EXPECT_EQ(SubkeyNames(soft), fresh);

  // A handle opens relative keys too, and an empty path reopens the key itself.
  Key self;
  ASSERT_EQ(Open(soft, "", self), ERROR_SUCCESS);
  EXPECT_NE(static_cast<HKEY>(self), static_cast<HKEY>(soft));
  EXPECT_EQ(SubkeyNames(self), fresh);
  Key rel;
  EXPECT_EQ(Open(soft, "Zuv\\Deep", rel), ERROR_SUCCESS);
  // A predefined key opened with an empty path is that key itself.
  HKEY root = 0;
  EXPECT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, nullptr, 0, KEY_READ, &root), ERROR_SUCCESS);
  EXPECT_EQ(root, HKEY_CURRENT_USER);
  EXPECT_EQ(RegCloseKey(HKEY_CURRENT_USER), ERROR_SUCCESS);
  // The 32-bit form of a predefined key is the same key.
  EXPECT_TRUE(Exists(static_cast<HKEY>(0x80000001u), "Software\\Zuv"));
}

TEST_F(Registry, BadPathsAndHandlesAreRefused) {
  Key k;
  struct Case {
    const char* Path;
    LSTATUS Open, Create;
  };
  const std::string tooLong(MAX_KEY_NAME + 1, 'x');
  const std::string longest(MAX_KEY_NAME, 'x');
  const Case cases[] = {
      {"Missing", ERROR_FILE_NOT_FOUND, ERROR_SUCCESS},
      {"Missing\\Below", ERROR_FILE_NOT_FOUND, ERROR_SUCCESS},
      {"\\Leading", ERROR_BAD_PATHNAME, ERROR_BAD_PATHNAME},
      {"a\\\\b", ERROR_BAD_PATHNAME, ERROR_BAD_PATHNAME},
      {"\\", ERROR_BAD_PATHNAME, ERROR_BAD_PATHNAME},
      {tooLong.c_str(), ERROR_INVALID_PARAMETER, ERROR_INVALID_PARAMETER},
      {longest.c_str(), ERROR_FILE_NOT_FOUND, ERROR_SUCCESS},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Path);
    Key opened, created;
    EXPECT_EQ(Open(HKEY_CURRENT_USER, c.Path, opened), c.Open);
    EXPECT_EQ(Create(HKEY_CURRENT_USER, c.Path, created), c.Create);
    if (c.Create == ERROR_SUCCESS) {
      EXPECT_EQ(RegDeleteTreeA(HKEY_CURRENT_USER, c.Path), ERROR_SUCCESS);
    }
  }
  EXPECT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "x", 0, KEY_READ, nullptr), ERROR_INVALID_PARAMETER);
  EXPECT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, nullptr, 0, nullptr, 0, KEY_READ, nullptr, k.Out(),
                            nullptr),
            ERROR_INVALID_PARAMETER);

  // Handles that are no open key.
  EXPECT_EQ(Open(0, "x", k), ERROR_INVALID_HANDLE);
  EXPECT_EQ(Open(static_cast<HKEY>(0x80000009u), "x", k), ERROR_INVALID_HANDLE);
  HKEY closed = 0;
  ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, "C", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &closed,
                            nullptr),
            ERROR_SUCCESS);
  EXPECT_EQ(RegCloseKey(closed), ERROR_SUCCESS);
  EXPECT_EQ(RegCloseKey(closed), ERROR_INVALID_HANDLE);
  EXPECT_EQ(SetText(closed, "v", "x"), ERROR_INVALID_HANDLE);
  // A handle without the right to read its key closes as well.
  HKEY writeOnly = 0;
  ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "C", 0, KEY_SET_VALUE, &writeOnly), ERROR_SUCCESS);
  EXPECT_EQ(RegCloseKey(writeOnly), ERROR_SUCCESS);
  EXPECT_EQ(RegCloseKey(writeOnly), ERROR_INVALID_HANDLE);
#ifdef _WIN32
  const HANDLE mutex = CreateMutexA(nullptr, FALSE, nullptr);
  ASSERT_NE(mutex, 0);
  EXPECT_EQ(RegCloseKey(mutex), ERROR_INVALID_HANDLE);  // a mutex stays open
  EXPECT_TRUE(CloseHandle(mutex));
#else
  HANDLE r = 0, w = 0;
  ASSERT_TRUE(CreatePipe(&r, &w, nullptr, 0));
  EXPECT_EQ(RegCloseKey(r), ERROR_INVALID_HANDLE);  // a pipe stays open
  EXPECT_TRUE(CloseHandle(r));
  EXPECT_TRUE(CloseHandle(w));
#endif
}

TEST_F(Registry, SubkeysEnumerateByNameWithClassAndWriteTime) {
  Key parent;
  ASSERT_EQ(Create(HKEY_CURRENT_USER, "P", parent), ERROR_SUCCESS);
  char cls[] = "MyClass";
  for (const char* name : {"b", "_x", "A", "c"}) {
    Key child;
    ASSERT_EQ(RegCreateKeyExA(parent, name, 0, cls, 0, KEY_READ, nullptr, child.Out(), nullptr),
              ERROR_SUCCESS);
  }
  // Upper-cased names in byte order: "_" (0x5F) comes after the letters (under Wine before).
  const Names order = OnWine() ? Names{"_x", "A", "b", "c"} : Names{"A", "b", "c", "_x"};
  EXPECT_EQ(SubkeyNames(parent), order);
  const DWORD a = OnWine() ? 1 : 0;  // the index of "A"

  char name[8];
  char klass[16];
  DWORD len = 1, classLen = sizeof klass;
  FILETIME written;
  EXPECT_EQ(RegEnumKeyExA(parent, a, name, &len, nullptr, klass, &classLen, &written),
            ERROR_MORE_DATA);  // no room for the NUL
  EXPECT_EQ(len, 1u);
  len = 2;
  ASSERT_EQ(RegEnumKeyExA(parent, a, name, &len, nullptr, klass, &classLen, &written),
            ERROR_SUCCESS);
  EXPECT_EQ(len, 1u);
  EXPECT_STREQ(name, "A");
  EXPECT_EQ(std::string(klass, classLen), "MyClass");
  const auto now = std::chrono::system_clock::now().time_since_epoch();
  const uint64_t nowFt =
      static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::seconds>(now).count() +
                            11644473600LL) *
      10000000u;
  EXPECT_NEAR(static_cast<double>(FileTimeValue(written)), static_cast<double>(nowFt), 6e8);
  len = sizeof name;
  classLen = 3;
  EXPECT_EQ(RegEnumKeyExA(parent, a, name, &len, nullptr, klass, &classLen, nullptr),
            ERROR_MORE_DATA);  // the class does not fit
  len = sizeof name;
  EXPECT_EQ(RegEnumKeyExA(parent, 4, name, &len, nullptr, nullptr, nullptr, nullptr),
            ERROR_NO_MORE_ITEMS);
  // Enumerating out of order, and after a change, still gives the right key.
  len = sizeof name;
  ASSERT_EQ(RegEnumKeyExA(parent, 2, name, &len, nullptr, nullptr, nullptr, nullptr),
            ERROR_SUCCESS);
  EXPECT_EQ(name, order[2]);
  EXPECT_EQ(RegDeleteKeyA(parent, "A"), ERROR_SUCCESS);
  len = sizeof name;
  ASSERT_EQ(RegEnumKeyExA(parent, 3, name, &len, nullptr, nullptr, nullptr, nullptr),
            ERROR_NO_MORE_ITEMS);
  EXPECT_EQ(SubkeyNames(parent), (OnWine() ? Names{"_x", "b", "c"} : Names{"b", "c", "_x"}));
}

// ---------------------------------------------------------------------------------------
// Values

TEST_F(Registry, ValuesOfEveryTypeKeepTheirTypeAndBytes) {
  Key k;
  ASSERT_EQ(Create(HKEY_CURRENT_USER, "Types", k), ERROR_SUCCESS);
  struct Case {
    const char* Name;
    DWORD Type;
    std::string Written, Stored;
  };
  using namespace std::string_literals;
  const Case cases[] = {
      {"sz", REG_SZ, "text\0"s, "text\0"s},
      {"sz without NUL", REG_SZ, "text"s, "text\0"s},
      {"empty sz", REG_SZ, ""s, "\0"s},
      {"expand", REG_EXPAND_SZ, "%HOME%\\x\0"s, "%HOME%\\x\0"s},
      {"multi", REG_MULTI_SZ, "a\0bc\0\0"s, "a\0bc\0\0"s},
      {"multi open", REG_MULTI_SZ, "a\0bc"s, "a\0bc\0\0"s},
      {"multi one NUL", REG_MULTI_SZ, "a\0"s, "a\0\0"s},
      {"dword", REG_DWORD, "\x78\x56\x34\x12"s, "\x78\x56\x34\x12"s},
      {"qword", REG_QWORD, "\1\2\3\4\5\6\7\x80"s, "\1\2\3\4\5\6\7\x80"s},
      {"binary", REG_BINARY, "\0\xff\0"s, "\0\xff\0"s},
      {"empty binary", REG_BINARY, ""s, ""s},
      {"none", REG_NONE, "raw"s, "raw"s},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    ASSERT_EQ(Set(k, c.Name, c.Type, c.Written), ERROR_SUCCESS);
    DWORD type = 99;
    EXPECT_EQ(Get(k, c.Name, &type), c.Stored);
    EXPECT_EQ(type, c.Type);
  }
  // Integers must have their size; a null buffer only with no bytes.
  EXPECT_EQ(Set(k, "d", REG_DWORD, "\1\2"), ERROR_INVALID_PARAMETER);
  EXPECT_EQ(Set(k, "q", REG_QWORD, "\1\2\3\4"), ERROR_INVALID_PARAMETER);
  EXPECT_EQ(RegSetValueExA(k, "n", 0, REG_BINARY, nullptr, 4), ERROR_INVALID_PARAMETER);
  EXPECT_EQ(RegSetValueExA(k, "n", 1, REG_BINARY, nullptr, 0), ERROR_INVALID_PARAMETER);
  EXPECT_EQ(RegSetValueExA(k, "n", 0, REG_BINARY, nullptr, 0), ERROR_SUCCESS);
  const std::string longName(MAX_VALUE_NAME + 1, 'v');
  EXPECT_EQ(SetText(k, longName.c_str(), "x"), ERROR_INVALID_PARAMETER);
  // Overwriting changes type and data.
  ASSERT_EQ(Set(k, "dword", REG_BINARY, "xy"), ERROR_SUCCESS);
  DWORD type = 0;
  EXPECT_EQ(Get(k, "DWORD", &type), "xy");
  EXPECT_EQ(type, REG_BINARY);
}

TEST_F(Registry, QueryFollowsTheBufferRules) {
  Key k;
  ASSERT_EQ(Create(HKEY_CURRENT_USER, "Buffers", k), ERROR_SUCCESS);
  ASSERT_EQ(SetText(k, "name", "hello"), ERROR_SUCCESS);
  DWORD type = 0, size = 0;
  // The size alone, with the NUL.
  EXPECT_EQ(RegQueryValueExA(k, "name", nullptr, &type, nullptr, &size), ERROR_SUCCESS);
  EXPECT_EQ(size, 6u);
  EXPECT_EQ(type, REG_SZ);
  // The type alone.
  type = 0;
  EXPECT_EQ(RegQueryValueExA(k, "name", nullptr, &type, nullptr, nullptr), ERROR_SUCCESS);
  EXPECT_EQ(type, REG_SZ);
  // Too small: the size needed, the buffer untouched.
  uint8_t buffer[8];
  std::memset(buffer, '#', sizeof buffer);
  size = 5;
  EXPECT_EQ(RegQueryValueExA(k, "name", nullptr, nullptr, buffer, &size), ERROR_MORE_DATA);
  EXPECT_EQ(size, 6u);
  EXPECT_EQ(buffer[0], '#');
  size = sizeof buffer;
  EXPECT_EQ(RegQueryValueExA(k, "name", nullptr, nullptr, buffer, &size), ERROR_SUCCESS);
  EXPECT_EQ(size, 6u);
  EXPECT_STREQ(reinterpret_cast<char*>(buffer), "hello");
  EXPECT_EQ(buffer[6], '#');
  // Parameters that cannot go together.
  DWORD reserved = 0;
  EXPECT_EQ(RegQueryValueExA(k, "name", &reserved, nullptr, nullptr, &size),
            ERROR_INVALID_PARAMETER);
  EXPECT_EQ(RegQueryValueExA(k, "name", nullptr, nullptr, buffer, nullptr),
            ERROR_INVALID_PARAMETER);
  // Missing values, and the default value under a null or an empty name.
  EXPECT_EQ(RegQueryValueExA(k, "other", nullptr, nullptr, nullptr, &size), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(RegQueryValueExA(k, nullptr, nullptr, nullptr, nullptr, &size), ERROR_FILE_NOT_FOUND);
  ASSERT_EQ(SetText(k, nullptr, "default"), ERROR_SUCCESS);
  EXPECT_EQ(Get(k, ""), std::string("default", 8));
  ASSERT_EQ(SetText(k, "", "again"), ERROR_SUCCESS);
  EXPECT_EQ(Get(k, nullptr), std::string("again", 6));
  std::string text;
  EXPECT_EQ(RegQueryStringValue(k, nullptr, text), ERROR_SUCCESS);
  EXPECT_EQ(text, "again");
  ASSERT_EQ(Set(k, "bin", REG_BINARY, "ab"), ERROR_SUCCESS);
  EXPECT_EQ(RegQueryStringValue(k, "bin", text), ERROR_INVALID_DATATYPE);
  ASSERT_EQ(Set(k, "exp", REG_EXPAND_SZ, std::string_view("%X%\0tail", 8)), ERROR_SUCCESS);
  EXPECT_EQ(RegQueryStringValue(k, "exp", text), ERROR_SUCCESS);
  EXPECT_EQ(text, "%X%");  // unexpanded, up to the first NUL
  EXPECT_EQ(RegQueryStringValue(k, "none", text), ERROR_FILE_NOT_FOUND);

  EXPECT_EQ(RegDeleteValueA(k, "NAME"), ERROR_SUCCESS);
  EXPECT_EQ(RegDeleteValueA(k, "name"), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(RegDeleteValueA(k, nullptr), ERROR_SUCCESS);
  EXPECT_EQ(ValueNames(k), (Names{"bin", "exp"}));
}

TEST_F(Registry, ValuesEnumerateInTheOrderFirstWrittenUnderTheirFirstSpelling) {
  Key k;
  ASSERT_EQ(Create(HKEY_CURRENT_USER, "Order", k), ERROR_SUCCESS);
  for (const char* name : {"c", "Alpha", "b", ""}) ASSERT_EQ(SetText(k, name, name), ERROR_SUCCESS);
  ASSERT_EQ(SetText(k, "ALPHA", "changed"), ERROR_SUCCESS);
  // Under Wine the values come sorted by name instead.
  EXPECT_EQ(ValueNames(k),
            (OnWine() ? Names{"", "Alpha", "b", "c"} : Names{"c", "Alpha", "b", ""}));
  EXPECT_EQ(Get(k, "alpha"), std::string("changed", 8));
  ASSERT_EQ(RegDeleteValueA(k, "c"), ERROR_SUCCESS);
  ASSERT_EQ(SetText(k, "c", "back"), ERROR_SUCCESS);
  const Names order = OnWine() ? Names{"", "Alpha", "b", "c"} : Names{"Alpha", "b", "", "c"};
  EXPECT_EQ(ValueNames(k), order);
  const DWORD alpha = OnWine() ? 1 : 0;  // the indexes of "Alpha" and the default value
  const DWORD unnamed = OnWine() ? 0 : 2;

  // The name's buffer counts the NUL; the data's rules are those of the query.
  char name[8];
  DWORD len = 5, type = 0, size = 2;
  uint8_t data[16];
  EXPECT_EQ(RegEnumValueA(k, alpha, name, &len, nullptr, &type, data, &size), ERROR_MORE_DATA);
  EXPECT_EQ(len, 5u);  // "Alpha" needs 6
  len = 6;
  EXPECT_EQ(RegEnumValueA(k, alpha, name, &len, nullptr, &type, data, &size), ERROR_MORE_DATA);
  EXPECT_EQ(size, 8u);  // "changed" and its NUL
  EXPECT_EQ(len, 5u);
  EXPECT_STREQ(name, "Alpha");
  len = sizeof name;
  size = 0;
  EXPECT_EQ(RegEnumValueA(k, alpha, name, &len, nullptr, &type, nullptr, &size), ERROR_SUCCESS);
  EXPECT_EQ(size, 8u);
  EXPECT_EQ(type, REG_SZ);
  len = sizeof name;
  size = sizeof data;
  ASSERT_EQ(RegEnumValueA(k, unnamed, name, &len, nullptr, &type, data, &size), ERROR_SUCCESS);
  EXPECT_EQ(len, 0u);  // the default value
  EXPECT_STREQ(name, "");
  len = sizeof name;
  EXPECT_EQ(RegEnumValueA(k, 4, name, &len, nullptr, nullptr, nullptr, nullptr),
            ERROR_NO_MORE_ITEMS);
  EXPECT_EQ(RegEnumValueA(k, 0, nullptr, &len, nullptr, nullptr, nullptr, nullptr),
            ERROR_INVALID_PARAMETER);
  EXPECT_EQ(RegEnumValueA(k, 0, name, nullptr, nullptr, nullptr, nullptr, nullptr),
            ERROR_INVALID_PARAMETER);
}

TEST_F(Registry, AnEnumerationSeesWhatAnotherConnectionChangedMeanwhile) {
  Key k;
  ASSERT_EQ(Create(HKEY_CURRENT_USER, "Seen", k), ERROR_SUCCESS);
  for (const char* name : {"a", "b", "c", "d"}) {
    ASSERT_EQ(SetText(k, name, name), ERROR_SUCCESS);
    Key sub;
    ASSERT_EQ(Create(k, name, sub), ERROR_SUCCESS);
  }
  char name[8];
  DWORD len = sizeof name;
  ASSERT_EQ(RegEnumValueA(k, 0, name, &len, nullptr, nullptr, nullptr, nullptr), ERROR_SUCCESS);
  len = sizeof name;
  ASSERT_EQ(RegEnumKeyExA(k, 0, name, &len, nullptr, nullptr, nullptr, nullptr), ERROR_SUCCESS);
#ifndef _WIN32
  // New settings give new keys a connection of their own; k keeps the one it has.
  SetRegistrySettings({dir_.string(), {}, {}});
#endif
  Key other;
  ASSERT_EQ(Open(HKEY_CURRENT_USER, "Seen", other, KEY_ALL_ACCESS), ERROR_SUCCESS);
  ASSERT_EQ(RegDeleteValueA(other, "a"), ERROR_SUCCESS);
  ASSERT_EQ(RegDeleteKeyA(other, "a"), ERROR_SUCCESS);
  // Index 1 is now the third of the original names.
  len = sizeof name;
  ASSERT_EQ(RegEnumValueA(k, 1, name, &len, nullptr, nullptr, nullptr, nullptr), ERROR_SUCCESS);
  EXPECT_STREQ(name, "c");
  len = sizeof name;
  ASSERT_EQ(RegEnumKeyExA(k, 1, name, &len, nullptr, nullptr, nullptr, nullptr), ERROR_SUCCESS);
  EXPECT_STREQ(name, "c");
  EXPECT_EQ(ValueNames(k), (Names{"b", "c", "d"}));
}

TEST_F(Registry, UnderscoreAndPercentAreOrdinaryCharactersOfNames) {
  Key root;
  ASSERT_EQ(Create(HKEY_CURRENT_USER, "Wild", root), ERROR_SUCCESS);
  for (const char* path : {"a_c\\sub", "abc\\sub", "a%\\sub", "a%z\\sub", "A_C2"}) {
    Key k;
    ASSERT_EQ(Create(root, path, k), ERROR_SUCCESS);
    ASSERT_EQ(SetText(k, "v_1", path), ERROR_SUCCESS);
  }
  ASSERT_EQ(SetText(root, "v_1", "underscore"), ERROR_SUCCESS);
  ASSERT_EQ(SetText(root, "vx1", "letter"), ERROR_SUCCESS);
  ASSERT_EQ(SetText(root, "v%", "percent"), ERROR_SUCCESS);
  EXPECT_EQ(Get(root, "V_1"), std::string("underscore", 11));
  EXPECT_EQ(Get(root, "v%"), std::string("percent", 8));
  EXPECT_FALSE(Exists(root, "a_"));
  EXPECT_FALSE(Exists(root, "a%c"));
  // Deleting the trees of "a_c" and "a%" leaves the look-alikes alone.
  EXPECT_EQ(RegDeleteTreeA(root, "A_C"), ERROR_SUCCESS);
  EXPECT_EQ(RegDeleteTreeA(root, "a%"), ERROR_SUCCESS);
  EXPECT_EQ(SubkeyNames(root),
            (OnWine() ? Names{"a%z", "A_C2", "abc"} : Names{"a%z", "abc", "A_C2"}));
  Key sub;
  ASSERT_EQ(Open(root, "abc\\sub", sub), ERROR_SUCCESS);
  EXPECT_EQ(Get(sub, "v_1"), std::string("abc\\sub", 8));
  ASSERT_EQ(RegDeleteValueA(root, "v_1"), ERROR_SUCCESS);
  EXPECT_EQ(ValueNames(root), (OnWine() ? Names{"v%", "vx1"} : Names{"vx1", "v%"}));
}

// ---------------------------------------------------------------------------------------
// Deleting

TEST_F(Registry, DeleteKeyTakesOnlyKeysWithoutSubkeys) {
  Key leaf;
  ASSERT_EQ(Create(HKEY_CURRENT_USER, "Del\\Mid\\Leaf", leaf), ERROR_SUCCESS);
  ASSERT_EQ(SetText(leaf, "v", "x"), ERROR_SUCCESS);
  EXPECT_EQ(RegDeleteKeyA(HKEY_CURRENT_USER, "Del\\Mid"), ERROR_ACCESS_DENIED);
  EXPECT_EQ(RegDeleteKeyA(HKEY_CURRENT_USER, "Del\\Mid\\LEAF"), ERROR_SUCCESS);
  EXPECT_EQ(RegDeleteKeyA(HKEY_CURRENT_USER, "Del\\Mid\\Leaf"), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(RegDeleteKeyA(HKEY_CURRENT_USER, nullptr), ERROR_INVALID_PARAMETER);
  // A handle to a deleted key fails from then on.
  EXPECT_EQ(SetText(leaf, "v", "y"), ERROR_KEY_DELETED);
  EXPECT_EQ(Get(leaf, "v").size(), 0u);
  Key child;
  EXPECT_EQ(Create(leaf, "child", child), ERROR_KEY_DELETED);
  // A re-created key of the same name is another key.
  Key again;
  ASSERT_EQ(Create(HKEY_CURRENT_USER, "Del\\Mid\\Leaf", again), ERROR_SUCCESS);
  EXPECT_EQ(ValueNames(again), Names{});
  EXPECT_EQ(SetText(leaf, "v", "y"), ERROR_KEY_DELETED);
  // The key of a handle itself, but never a predefined key.
  EXPECT_EQ(RegDeleteKeyA(again, ""), ERROR_SUCCESS);
  EXPECT_EQ(RegDeleteKeyA(HKEY_CURRENT_USER, ""), ERROR_ACCESS_DENIED);
  EXPECT_EQ(RegDeleteTreeA(HKEY_CLASSES_ROOT, ""), ERROR_ACCESS_DENIED);
}

TEST_F(Registry, DeleteTreeTakesTheWholeSubtreeAndNothingElse) {
  // A deep chain with values at every level, and siblings that must stay.
  std::string path = "Tree";
  for (int i = 0; i < 120; ++i) path += "\\L" + std::to_string(i);
  Key deep;
  ASSERT_EQ(Create(HKEY_CURRENT_USER, path.c_str(), deep), ERROR_SUCCESS);
  ASSERT_EQ(SetText(deep, "bottom", "b"), ERROR_SUCCESS);
  for (const char* p : {"Tree\\L0\\Side", "Tree\\L0\\L1\\Side", "Tree2\\L0", "TreeL0"}) {
    Key k;
    ASSERT_EQ(Create(HKEY_CURRENT_USER, p, k), ERROR_SUCCESS);
    ASSERT_EQ(SetText(k, "v", p), ERROR_SUCCESS);
  }
  Key top;
  ASSERT_EQ(Open(HKEY_CURRENT_USER, "Tree", top, KEY_ALL_ACCESS), ERROR_SUCCESS);
  ASSERT_EQ(SetText(top, "top", "t"), ERROR_SUCCESS);

  // With no sub-key, the key stays but loses its values and subkeys.
  Key l0;
  ASSERT_EQ(Open(HKEY_CURRENT_USER, "Tree\\L0\\L1", l0, KEY_ALL_ACCESS), ERROR_SUCCESS);
  EXPECT_EQ(RegDeleteTreeA(l0, nullptr), ERROR_SUCCESS);
  EXPECT_EQ(SubkeyNames(l0), Names{});
  EXPECT_EQ(ValueNames(l0), Names{});
  EXPECT_EQ(SetText(deep, "bottom", "b"), ERROR_KEY_DELETED);
  Key readOnly;
  ASSERT_EQ(Open(HKEY_CURRENT_USER, "Tree", readOnly, KEY_READ), ERROR_SUCCESS);
  EXPECT_EQ(RegDeleteTreeA(readOnly, nullptr), ERROR_ACCESS_DENIED);

  EXPECT_EQ(RegDeleteTreeA(HKEY_CURRENT_USER, "tree"), ERROR_SUCCESS);
  EXPECT_FALSE(Exists(HKEY_CURRENT_USER, "Tree"));
  EXPECT_EQ(RegDeleteTreeA(HKEY_CURRENT_USER, "Tree"), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(SetText(top, "top", "t"), ERROR_KEY_DELETED);
#ifdef _WIN32
  EXPECT_EQ(SubkeyNames(HKEY_CURRENT_USER), (Names{"Tree2", "TreeL0"}));
#else
  // The store's fresh user hive holds the shell's folders.
  EXPECT_EQ(SubkeyNames(HKEY_CURRENT_USER),
            (Names{"Control Panel", "Software", "Tree2", "TreeL0"}));
#endif
  Key stays;
  ASSERT_EQ(Open(HKEY_CURRENT_USER, "Tree2\\L0", stays), ERROR_SUCCESS);
  EXPECT_EQ(Get(stays, "v"), std::string("Tree2\\L0", 9));
}

// ---------------------------------------------------------------------------------------
// Rights and hives

TEST_F(Registry, AHandleCarriesOnlyTheRightsItWasOpenedWith) {
  Key made;
  ASSERT_EQ(Create(HKEY_CURRENT_USER, "Rights\\Existing", made), ERROR_SUCCESS);
  Key reader;
  ASSERT_EQ(Open(HKEY_CURRENT_USER, "Rights", reader, KEY_READ), ERROR_SUCCESS);
  EXPECT_EQ(SetText(reader, "v", "x"), ERROR_ACCESS_DENIED);
  EXPECT_EQ(RegDeleteValueA(reader, "v"), ERROR_ACCESS_DENIED);
  Key sub;
  // Windows and the Linux store refuse a new subkey through a handle without
  // KEY_CREATE_SUB_KEY. Wine 8.0 does not check that right (its server opens the parent for
  // creation with no access asked) and creates the key.
  EXPECT_EQ(Create(reader, "New", sub),
            static_cast<LSTATUS>(OnWine() ? ERROR_SUCCESS : ERROR_ACCESS_DENIED));
  EXPECT_EQ(Create(reader, "Existing", sub), ERROR_SUCCESS);  // opening needs no right
  Key writer;
  ASSERT_EQ(Open(HKEY_CURRENT_USER, "Rights", writer, KEY_SET_VALUE), ERROR_SUCCESS);
  EXPECT_EQ(SetText(writer, "v", "x"), ERROR_SUCCESS);
  LSTATUS rc = 0;
  Get(writer, "v", nullptr, &rc);
  EXPECT_EQ(rc, ERROR_ACCESS_DENIED);
  char name[8];
  DWORD len = sizeof name;
  EXPECT_EQ(RegEnumKeyExA(writer, 0, name, &len, nullptr, nullptr, nullptr, nullptr),
            ERROR_ACCESS_DENIED);
  Key generic;
  ASSERT_EQ(Open(HKEY_CURRENT_USER, "Rights", generic, GENERIC_READ), ERROR_SUCCESS);
  EXPECT_EQ(Get(generic, "v"), std::string("x", 2));
  EXPECT_EQ(SetText(generic, "v", "y"), ERROR_ACCESS_DENIED);
  Key most;
  ASSERT_EQ(Open(HKEY_CURRENT_USER, "Rights", most, MAXIMUM_ALLOWED), ERROR_SUCCESS);
  EXPECT_EQ(SetText(most, "v", "y"), ERROR_SUCCESS);
}

TEST_F(Registry, ClassesRootIsTheMachinesSoftwareClassesAndTheHivesAreApart) {
  Key cmd;
  ASSERT_EQ(Create(HKEY_CLASSES_ROOT, "HTTP\\shell\\open\\command", cmd), ERROR_SUCCESS);
  ASSERT_EQ(SetText(cmd, nullptr, "browser"), ERROR_SUCCESS);
  Key same;
  ASSERT_EQ(Open(HKEY_LOCAL_MACHINE, "SOFTWARE\\CLASSES\\http\\Shell\\Open\\Command", same),
            ERROR_SUCCESS);
  EXPECT_EQ(Get(same, nullptr), std::string("browser", 8));
  ASSERT_EQ(SetText(HKEY_CLASSES_ROOT, "root value", "r"), ERROR_SUCCESS);
  Key classes;
  ASSERT_EQ(Open(HKEY_LOCAL_MACHINE, "Software\\Classes", classes), ERROR_SUCCESS);
  EXPECT_EQ(ValueNames(classes), Names{"root value"});

  // The same path under each root is a different key.
  for (HKEY root : {HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE, HKEY_USERS}) {
    Key k;
    ASSERT_EQ(Create(root, "Same", k), ERROR_SUCCESS);
    ASSERT_EQ(SetText(k, "root", std::to_string(root)), ERROR_SUCCESS);
  }
  for (HKEY root : {HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE, HKEY_USERS}) {
    Key k;
    ASSERT_EQ(Open(root, "Same", k), ERROR_SUCCESS);
    EXPECT_EQ(ValueNames(k), Names{"root"});
    EXPECT_EQ(Get(k, "root"), std::to_string(root) + '\0');
  }
  EXPECT_EQ(SubkeyNames(HKEY_USERS), Names{"Same"});
  EXPECT_FALSE(Exists(HKEY_CURRENT_USER, "HTTP"));

#ifndef _WIN32
  // Even with Software\Classes gone, the classes root of the store can be written again.
  // (Windows keeps HKEY_CLASSES_ROOT as a view of its own, which no program deletes.)
  ASSERT_EQ(RegDeleteTreeA(HKEY_LOCAL_MACHINE, "Software\\Classes"), ERROR_SUCCESS);
  EXPECT_FALSE(Exists(HKEY_CLASSES_ROOT, "HTTP"));
  std::string text;
  EXPECT_EQ(RegQueryStringValue(HKEY_CLASSES_ROOT, "root value", text), ERROR_FILE_NOT_FOUND);
  ASSERT_EQ(SetText(HKEY_CLASSES_ROOT, ".txt", "txtfile"), ERROR_SUCCESS);
  EXPECT_TRUE(Exists(HKEY_LOCAL_MACHINE, "Software\\Classes"));
#endif
}

#ifndef _WIN32
// The SQLite store's files, settings and machine database without write access: Linux's.

// The first bytes of a file (the database header: WAL or rollback journal at offset 18).
std::string Head(const fs::path& File, std::size_t Size) {
  std::ifstream in(File, std::ios::binary);
  std::string head(Size, '\0');
  in.read(head.data(), static_cast<std::streamsize>(Size));
  head.resize(static_cast<std::size_t>(in.gcount()));
  return head;
}

mode_t Mode(const fs::path& Path) {
  struct stat st {};
  EXPECT_EQ(::stat(Path.c_str(), &st), 0) << Path;
  return st.st_mode & 07777;
}

TEST_F(Registry, TheDatabasesLiveWhereTheSettingsSayWithTheirModesAndJournals) {
  EXPECT_EQ(UserRegistryPath(), (dir_ / "user.db").string());
  EXPECT_EQ(MachineRegistryPath(), (dir_ / "machine.db").string());
  ASSERT_EQ(SetText(HKEY_CURRENT_USER, "u", "1"), ERROR_SUCCESS);
  ASSERT_EQ(SetText(HKEY_LOCAL_MACHINE, "m", "1"), ERROR_SUCCESS);
  EXPECT_EQ(Mode(dir_ / "user.db"), 0600u);
  EXPECT_EQ(Mode(dir_ / "machine.db"), 0644u);
  EXPECT_EQ(Head(dir_ / "user.db", 20).substr(18), "\2\2");     // WAL
  EXPECT_EQ(Head(dir_ / "machine.db", 20).substr(18), "\1\1");  // rollback journal
  EXPECT_FALSE(fs::exists(dir_ / "machine.db-wal"));

  // The machine database by its own setting; the user's in the configuration folder.
  const fs::path machine = dir_ / "elsewhere" / "m.db";
  const fs::path config = dir_ / "config";
  setenv("XDG_CONFIG_HOME", config.c_str(), 1);
  SetRegistrySettings({{}, machine.string(), {}});
  EXPECT_EQ(MachineRegistryPath(), machine.string());
  ASSERT_EQ(SetText(HKEY_LOCAL_MACHINE, "m", "2"), ERROR_SUCCESS);
  EXPECT_TRUE(fs::exists(machine));
  ReloadRegistrySettings();  // ZUV_REGISTRY_DIR of the sandbox again
  unsetenv("ZUV_REGISTRY_DIR");
  ReloadRegistrySettings();
  const fs::path user = config / "zuvedazaro" / "registry" / "user.db";
  EXPECT_EQ(UserRegistryPath(), user.string());
  EXPECT_EQ(MachineRegistryPath(), "/var/lib/zuvedazaro/registry/machine.db");
  ASSERT_EQ(SetText(HKEY_CURRENT_USER, "u", "3"), ERROR_SUCCESS);
  EXPECT_EQ(Mode(user), 0600u);
  EXPECT_EQ(Mode(user.parent_path()), 0700u);

  // The variables, read again.
  setenv("ZUV_REGISTRY_DIR", dir_.c_str(), 1);
  setenv("ZUV_MACHINE_REGISTRY", machine.c_str(), 1);
  ReloadRegistrySettings();
  EXPECT_EQ(UserRegistryPath(), (dir_ / "user.db").string());
  EXPECT_EQ(MachineRegistryPath(), machine.string());
  std::string text;
  EXPECT_EQ(RegQueryStringValue(HKEY_LOCAL_MACHINE, "m", text), ERROR_SUCCESS);
  EXPECT_EQ(text, "2");
  EXPECT_EQ(RegQueryStringValue(HKEY_CURRENT_USER, "u", text), ERROR_SUCCESS);
  EXPECT_EQ(text, "1");
}

TEST_F(Registry, AFileThatIsNoDatabaseIsNeitherReadNorOverwritten) {
  fs::create_directories(dir_);
  const std::string junk(4096, 'j');
  std::ofstream(dir_ / "machine.db", std::ios::binary) << junk;
  EXPECT_FALSE(Exists(HKEY_LOCAL_MACHINE, "Software"));
  Key k;
  EXPECT_NE(Create(HKEY_LOCAL_MACHINE, "New", k), ERROR_SUCCESS);
  EXPECT_NE(SetText(HKEY_LOCAL_MACHINE, "v", "x"), ERROR_SUCCESS);
  EXPECT_EQ(Head(dir_ / "machine.db", 8192), junk);
  EXPECT_EQ(SetText(HKEY_CURRENT_USER, "v", "x"), ERROR_SUCCESS);  // the user's hive works
}

// The checks of a machine hive that may be read but not written (Machine: the database).
void ExpectReadOnlyMachineHive() {
  EXPECT_FALSE(MachineRegistryWritable());
  Key k;
  EXPECT_EQ(Open(HKEY_LOCAL_MACHINE, "Software\\Vendor", k, KEY_READ), ERROR_SUCCESS);
  EXPECT_EQ(Get(k, "v"), std::string("x", 2));
  EXPECT_EQ(SubkeyNames(k), Names{"Sub"});
  for (REGSAM sam : {KEY_ALL_ACCESS, KEY_WRITE, KEY_SET_VALUE, GENERIC_WRITE, DELETE}) {
    Key w;
    EXPECT_EQ(Open(HKEY_LOCAL_MACHINE, "Software\\Vendor", w, sam), ERROR_ACCESS_DENIED) << sam;
  }
  Key missing;
  EXPECT_EQ(Open(HKEY_LOCAL_MACHINE, "Software\\None", missing, KEY_ALL_ACCESS),
            ERROR_FILE_NOT_FOUND);
  HKEY root = 0;
  EXPECT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "", 0, KEY_WRITE, &root), ERROR_ACCESS_DENIED);
  EXPECT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "", 0, KEY_READ, &root), ERROR_SUCCESS);
  Key most;
  ASSERT_EQ(Open(HKEY_LOCAL_MACHINE, "Software\\Vendor", most, MAXIMUM_ALLOWED), ERROR_SUCCESS);
  EXPECT_EQ(SetText(most, "v", "y"), ERROR_ACCESS_DENIED);
  EXPECT_EQ(SetText(HKEY_LOCAL_MACHINE, "v", "y"), ERROR_ACCESS_DENIED);
  EXPECT_EQ(SetText(HKEY_CLASSES_ROOT, "v", "y"), ERROR_ACCESS_DENIED);
  Key c;
  EXPECT_EQ(Create(HKEY_LOCAL_MACHINE, "Software\\New", c, KEY_READ), ERROR_ACCESS_DENIED);
  EXPECT_EQ(Create(HKEY_LOCAL_MACHINE, "Software\\Vendor", c, KEY_READ), ERROR_SUCCESS);
  EXPECT_EQ(RegDeleteKeyA(HKEY_LOCAL_MACHINE, "Software\\Vendor\\Sub"), ERROR_ACCESS_DENIED);
  EXPECT_EQ(RegDeleteTreeA(HKEY_LOCAL_MACHINE, "Software\\Vendor"), ERROR_ACCESS_DENIED);
  EXPECT_EQ(RegDeleteValueA(HKEY_LOCAL_MACHINE, "top"), ERROR_ACCESS_DENIED);
  EXPECT_EQ(RegDeleteValueA(HKEY_LOCAL_MACHINE, "none"), ERROR_FILE_NOT_FOUND);
  EXPECT_TRUE(Exists(HKEY_LOCAL_MACHINE, "Software\\Vendor\\Sub"));
  EXPECT_EQ(Get(k, "v"), std::string("x", 2));
}

void FillMachineHive() {
  Key k;
  ASSERT_EQ(Create(HKEY_LOCAL_MACHINE, "Software\\Vendor\\Sub", k), ERROR_SUCCESS);
  Key v;
  ASSERT_EQ(Open(HKEY_LOCAL_MACHINE, "Software\\Vendor", v, KEY_ALL_ACCESS), ERROR_SUCCESS);
  ASSERT_EQ(SetText(v, "v", "x"), ERROR_SUCCESS);
  ASSERT_EQ(SetText(HKEY_LOCAL_MACHINE, "top", "t"), ERROR_SUCCESS);
}

TEST_F(Registry, WithoutAdministrativeRightsTheMachineHiveIsReadOnly) {
  FillMachineHive();
  EXPECT_TRUE(MachineRegistryWritable());
  SetRegistrySettings({dir_.string(), {}, false});
  ExpectReadOnlyMachineHive();
  // The user's hive stays writable.
  EXPECT_EQ(SetText(HKEY_CURRENT_USER, "v", "x"), ERROR_SUCCESS);
  // ZUV_ADMIN=0 says the same; with 1 the host's permissions decide.
  setenv("ZUV_ADMIN", "0", 1);
  setenv("ZUV_REGISTRY_DIR", dir_.c_str(), 1);
  ReloadRegistrySettings();
  EXPECT_FALSE(MachineRegistryWritable());
  setenv("ZUV_ADMIN", "1", 1);
  ReloadRegistrySettings();
  EXPECT_TRUE(MachineRegistryWritable());
}

TEST_F(Registry, WithoutWriteAccessToTheDatabaseTheMachineHiveIsReadOnly) {
  // The database in a folder that another user may enter and read.
  const fs::path shared = dir_ / "shared";
  const fs::path db = shared / "machine.db";
  SetRegistrySettings({dir_.string(), db.string(), {}});
  FillMachineHive();
  ReloadRegistrySettings();  // no connection is kept open across the checks below
  fs::permissions(shared, fs::perms(0755));
  if (::geteuid() != 0) {
    fs::permissions(db, fs::perms(0444));
    fs::permissions(shared, fs::perms(0555));
    SetRegistrySettings({dir_.string(), db.string(), {}});
    ExpectReadOnlyMachineHive();
    ReloadRegistrySettings();
    fs::permissions(shared, fs::perms(0755));
    return;
  }
  // As root every file is writable: the checks run as an unprivileged user in a child.
  const fs::path root = test::Sandbox::Root();
  const auto rootMode = fs::status(root).permissions();
  fs::permissions(root, fs::perms(0711));
  fs::permissions(dir_, fs::perms(0711));
  const pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(3);
    SetRegistrySettings({"/nonexistent", db.string(), {}});
    ExpectReadOnlyMachineHive();
    ::_exit(::testing::Test::HasFailure() ? 1 : 0);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  fs::permissions(root, rootMode);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "the checks failed in the unprivileged child";
}

#endif  // the SQLite store's own tests

#ifdef _WIN32
TEST_F(Registry, TheMachineHiveIsWritableWhereTheSystemLetsThisProcessWriteIt) {
  // In the sandbox HKEY_LOCAL_MACHINE is a key of the user's, so it may be written on Windows
  // and under Wine alike; the check asks the system, as for the real machine hive.
  Key software;
  ASSERT_EQ(Create(HKEY_LOCAL_MACHINE, "SOFTWARE", software), ERROR_SUCCESS);
  EXPECT_TRUE(MachineRegistryWritable());
  ASSERT_EQ(RegDeleteKeyA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Classes"), ERROR_SUCCESS);
  ASSERT_EQ(RegDeleteKeyA(HKEY_LOCAL_MACHINE, "SOFTWARE"), ERROR_SUCCESS);
  EXPECT_FALSE(MachineRegistryWritable());  // no SOFTWARE key to write
}

// Whether the system's own machine hive may be written (asked, nothing written). Windows
// grants it to an elevated process only; Wine 8.0 lets every process write it.
bool Elevated() {
  ::HANDLE token = nullptr;
  if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &token)) return false;
  ::TOKEN_ELEVATION elevation{};
  ::DWORD size = 0;
  const bool ok =
      ::GetTokenInformation(token, ::TokenElevation, &elevation, sizeof elevation, &size) != 0;
  ::CloseHandle(token);
  return ok && elevation.TokenIsElevated != 0;
}

TEST_F(Registry, TheSystemsMachineHiveIsWritableForAdministratorsAndUnderWineForAll) {
  test::RealMachineHive real;
  EXPECT_EQ(MachineRegistryWritable(), test::UnderWine() || Elevated());
}

#endif

TEST_F(Registry, NamesAndTextsCrossTheAnsiCodePage) {
  // Names and string data are bytes of the ANSI code page in the library (and on Windows
  // UTF-16 in the system): what goes in comes back, and Windows holds the characters.
  test::ScopedLocale cp1252(1252, 0);
  const std::string name = "Caf\xE9";  // "Café" in code page 1252
  Key k;
  ASSERT_EQ(Create(HKEY_CURRENT_USER, ("Names\\" + name).c_str(), k), ERROR_SUCCESS);
  ASSERT_EQ(SetText(k, name.c_str(), "na\xEFve"), ERROR_SUCCESS);
  EXPECT_EQ(Get(k, name.c_str()), std::string("na\xEFve", 6));
  EXPECT_EQ(ValueNames(k), Names{name});
  Key names;
  ASSERT_EQ(Open(HKEY_CURRENT_USER, "Names", names), ERROR_SUCCESS);
  EXPECT_EQ(SubkeyNames(names), Names{name});
#ifdef _WIN32
  ::HKEY wide = nullptr;
  ASSERT_EQ(::RegOpenKeyExW(reinterpret_cast<::HKEY>(HKEY_CURRENT_USER), L"Names\\Caf\u00E9", 0,
                            KEY_READ, &wide),
            ERROR_SUCCESS);
  wchar_t text[16] = {};
  ::DWORD size = sizeof text;
  ::DWORD type = 0;
  EXPECT_EQ(::RegQueryValueExW(wide, L"Caf\u00E9", nullptr, &type, reinterpret_cast<::BYTE*>(text),
                               &size),
            ERROR_SUCCESS);
  EXPECT_EQ(std::wstring(text), L"na\u00EFve");
  EXPECT_EQ(size, 6u * sizeof(wchar_t));
  ::RegCloseKey(wide);
#endif
  // A multi-string keeps its separators through the conversion.
  using namespace std::string_literals;
  ASSERT_EQ(Set(k, "multi", REG_MULTI_SZ, "\xE9\0b\0\0"s), ERROR_SUCCESS);
  EXPECT_EQ(Get(k, "multi"), "\xE9\0b\0\0"s);
}

// ---------------------------------------------------------------------------------------
// Several writers

constexpr int kWrites = 150;

void WriteMany(const std::string& Tag) {
  for (int i = 0; i < kWrites; ++i) {
    const std::string name = Tag + "-" + std::to_string(i);
    for (HKEY root : {HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE}) {
      Key k;
      ASSERT_EQ(Create(root, ("Race\\" + name).c_str(), k), ERROR_SUCCESS);
      ASSERT_EQ(SetText(k, "who", Tag), ERROR_SUCCESS);
      Key race;
      ASSERT_EQ(Open(root, "Race", race, KEY_SET_VALUE), ERROR_SUCCESS);
      ASSERT_EQ(SetText(race, name.c_str(), name), ERROR_SUCCESS);
    }
  }
}

#ifdef _WIN32
// The child's part: writes into the parent's registry sandbox, which it inherits.
TEST(RegistryChild, DISABLED_Writer) {
  std::string arg;
  if (!test::EnterChild(arg)) return;  // a child part, run by its parent test
  test::EnterRegistrySandbox();
  WriteMany(arg);
}
#else
// The child's part: writes into the registry folder given.
TEST(RegistryChild, DISABLED_Writer) {
  std::string arg;
  if (!test::EnterChild(arg)) return;  // a child part, run by its parent test
  const std::size_t bar = arg.find('|');
  SetRegistrySettings({arg.substr(0, bar), {}, {}});
  WriteMany(arg.substr(bar + 1));
}
#endif

TEST_F(Registry, ProcessesAndThreadsWritingAtOnceLoseNothing) {
  ASSERT_EQ(SetText(HKEY_CURRENT_USER, "start", "1"), ERROR_SUCCESS);  // both files exist
  ASSERT_EQ(SetText(HKEY_LOCAL_MACHINE, "start", "1"), ERROR_SUCCESS);
#ifdef _WIN32
  test::ChildProcess a, b;
  ASSERT_TRUE(a.Start("RegistryChild.DISABLED_Writer", "procA"));
  ASSERT_TRUE(b.Start("RegistryChild.DISABLED_Writer", "procB"));
#else
  const pid_t a = test::SpawnChild("RegistryChild.DISABLED_Writer", dir_.string() + "|procA");
  const pid_t b = test::SpawnChild("RegistryChild.DISABLED_Writer", dir_.string() + "|procB");
  ASSERT_GT(a, 0);
  ASSERT_GT(b, 0);
#endif
  std::thread t1(WriteMany, "thread1");
  std::thread t2(WriteMany, "thread2");
  t1.join();
  t2.join();
#ifdef _WIN32
  EXPECT_EQ(a.Finish(120000), 0);
  EXPECT_EQ(b.Finish(120000), 0);
#else
  EXPECT_EQ(test::WaitChild(a, 120000), 0);
  EXPECT_EQ(test::WaitChild(b, 120000), 0);
#endif
  for (HKEY root : {HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE}) {
    Key race;
    ASSERT_EQ(Open(root, "Race", race), ERROR_SUCCESS);
    EXPECT_EQ(SubkeyNames(race).size(), 4u * kWrites);
    EXPECT_EQ(ValueNames(race).size(), 4u * kWrites);
    for (const char* tag : {"procA", "procB", "thread1", "thread2"}) {
      const std::string name = std::string(tag) + "-" + std::to_string(kWrites - 1);
      Key k;
      ASSERT_EQ(Open(race, name.c_str(), k), ERROR_SUCCESS);
      EXPECT_EQ(Get(k, "who"), std::string(tag) + '\0');
      EXPECT_EQ(Get(race, name.c_str()), name + '\0');
    }
  }
}

}  // namespace
}  // namespace zuv::win
