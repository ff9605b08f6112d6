// TRegistry: paths from the root and from the open key, the readers' type rules and their
// error texts, enumeration, subtree deletion and the rights an open asks for.
#include "zuvedazaro/platform/rtl/registry.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/hostsystem.h"
#include "support/raises.h"
#ifdef _WIN32
#include "support/registry_sandbox.h"
#else
#include "support/sandbox.h"
#endif

namespace zuv::rtl {
namespace {

using namespace zuv::win;

#ifdef _WIN32
// Every test starts from an empty registry sandbox.
class RegistryObject : public ::testing::Test {
 protected:
  void SetUp() override { test::ResetRegistrySandbox(); }
};
#else
// Points the registry store at a new directory for each test, so keys left by one test are not
// seen by the next.
class RegistryObject : public ::testing::Test {
 protected:
  void SetUp() override {
    // The static counter outlives the fixture object, which is built anew for each test, so the
    // directories are tregistry-1, tregistry-2 and so on.
    static int count = 0;
    const auto dir = test::Sandbox::Root() / ("tregistry-" + std::to_string(++count));
    SetRegistrySettings({dir.string(), {}, {}});
  }
  // This also covers the test that replaces the settings a second time in its body.
  void TearDown() override { ReloadRegistrySettings(); }
};
#endif

std::vector<std::string> Lines(TStrings& S) {
  std::vector<std::string> out;
  for (int32_t i = 0; i < S.Count(); ++i) out.push_back(S.Strings(i));
  return out;
}

TEST_F(RegistryObject, PathsStartAtTheOpenKeyUnlessTheyStartWithABackslash) {
  TRegistry reg;
  EXPECT_EQ(reg.RootKey(), HKEY_CURRENT_USER);
  // Nothing exists yet, so the create flag has to make both Software and Vendor on the way.
  ASSERT_TRUE(reg.OpenKey("Software\\Vendor\\", true));  // a trailing backslash is allowed
  EXPECT_EQ(reg.CurrentPath(), "Software\\Vendor");
  ASSERT_TRUE(reg.OpenKey("App", true));  // relative to Software\Vendor
  EXPECT_EQ(reg.CurrentPath(), "Software\\Vendor\\App");
  reg.WriteString("v", "1");
  ASSERT_TRUE(reg.OpenKey("\\Software", false));  // from the root
  EXPECT_EQ(reg.CurrentPath(), "Software");
  // KeyExists resolves paths as OpenKey does. The open key is Software, so Vendor\App is found,
  // while App alone is not, as it lies one level deeper.
  EXPECT_TRUE(reg.KeyExists("Vendor\\App"));
  EXPECT_TRUE(reg.KeyExists("\\Software\\Vendor\\App\\"));
  EXPECT_FALSE(reg.KeyExists("App"));
  // A failed open keeps the key that was open.
  EXPECT_FALSE(reg.OpenKey("Missing", false));
  // The path is a, two backslashes and b. It is refused even though creating is allowed, and the
  // open key stays as it was.
  EXPECT_FALSE(reg.OpenKey("a\\\\b", true));  // an empty component
  EXPECT_EQ(reg.CurrentPath(), "Software");
  reg.CloseKey();
  EXPECT_EQ(reg.CurrentKey(), 0);
  // With no key open, a path without a leading backslash starts at the root. The different
  // spelling shows that key names, and the value name V below, are matched without regard to case.
  ASSERT_TRUE(reg.OpenKeyReadOnly("SOFTWARE\\vendor\\app"));
  EXPECT_EQ(reg.Access(), KEY_READ);
  EXPECT_EQ(reg.ReadString("V"), "1");
}

TEST_F(RegistryObject, ReadersAcceptOnlyTheirTypesAndSayWhy) {
  TRegistry reg;
  ASSERT_TRUE(reg.OpenKey("T", true));
  reg.WriteString("s", "text");
  reg.WriteString("s2", "ab");
  reg.WriteExpandString("e", "%PATH%");
  reg.WriteInteger("i", -7);
  reg.WriteFloat("f", 1.5);
  const uint8_t three[3] = {1, 2, 3};
  reg.WriteBinaryData("b", three, 3);
  const uint64_t q = 5;
  // Written through the API on the open handle, to store a type that the write methods used above
  // don't produce.
  ASSERT_EQ(
      RegSetValueExA(reg.CurrentKey(), "q", 0, REG_QWORD, reinterpret_cast<const uint8_t*>(&q), 8),
      ERROR_SUCCESS);

  // With the terminator that the compiler adds, sizeof is 5: a, NUL, b, NUL, NUL. That is the
  // double NUL which must end a multi-string.
  const char multi[] = "a\0b\0";
  ASSERT_EQ(RegSetValueExA(reg.CurrentKey(), "m", 0, REG_MULTI_SZ,
                           reinterpret_cast<const uint8_t*>(multi), sizeof multi),
            ERROR_SUCCESS);
  // All 6 bytes are stored, including the ones after the inner NUL, so the stored size and the
  // string's length disagree.
  const char cut[] = "ab\0cd";
  ASSERT_EQ(RegSetValueExA(reg.CurrentKey(), "cut", 0, REG_SZ,
                           reinterpret_cast<const uint8_t*>(cut), sizeof cut),
            ERROR_SUCCESS);
  EXPECT_EQ(reg.ReadString("cut"), "ab");  // up to the first NUL
  EXPECT_EQ(reg.GetDataType("m"), rdUnknown);
  EXPECT_EQ(reg.ReadString("s"), "text");
  EXPECT_EQ(reg.ReadString("e"), "%PATH%");  // not expanded
  EXPECT_EQ(reg.ReadString("missing"), "");
  EXPECT_EQ(reg.ReadInteger("i"), -7);
  // Any nonzero integer reads as true, here -7.
  EXPECT_TRUE(reg.ReadBool("i"));
  EXPECT_DOUBLE_EQ(reg.ReadFloat("f"), 1.5);
  uint8_t buf[8] = {};
  EXPECT_EQ(reg.ReadBinaryData("b", buf, sizeof buf), 3);
  EXPECT_EQ(buf[2], 3);
  // Missing values differ by reader: binary gives 0 bytes and a string gives an empty one, while
  // an integer raises, as the table below shows.
  EXPECT_EQ(reg.ReadBinaryData("missing", buf, sizeof buf), 0);
  EXPECT_EQ(reg.GetDataType("e"), rdExpandString);
  // Four letters and the terminating NUL.
  EXPECT_EQ(reg.GetDataSize("s"), 5);
  EXPECT_EQ(reg.GetDataSize("missing"), -1);

  struct Case {
    const char* What;
    std::function<void()> Read;
    std::string Message;
  };
  // Which message appears depends on size before type. The text ab takes 3 bytes with its NUL and
  // fits the 4 bytes of an integer, so the data is fetched and the type is then refused. The word
  // text takes 5 bytes and the qword 8, so fetching them fails first. The float and binary readers
  // report a wrong size as an invalid type instead.
  const Case cases[] = {
      {"integer of short text", [&] { reg.ReadInteger("s2"); }, "Invalid data type for 's2'"},
      {"integer of longer text", [&] { reg.ReadInteger("s"); }, "Failed to get data for 's'"},
      {"integer of a qword", [&] { reg.ReadInteger("q"); }, "Failed to get data for 'q'"},
      {"missing integer", [&] { reg.ReadInteger("none"); }, "Failed to get data for 'none'"},
      {"string of a dword", [&] { reg.ReadString("i"); }, "Invalid data type for 'i'"},
      {"string of a multi-string", [&] { reg.ReadString("m"); }, "Invalid data type for 'm'"},
      {"float of 3 bytes", [&] { reg.ReadFloat("b"); }, "Invalid data type for 'b'"},
      {"float of a dword", [&] { reg.ReadFloat("i"); }, "Invalid data type for 'i'"},
      {"binary too large", [&] { reg.ReadBinaryData("f", buf, 4); }, "Invalid data type for 'f'"},
      {"binary of text", [&] { reg.ReadBinaryData("s", buf, 8); }, "Invalid data type for 's'"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(test::MessageOf<ERegistryException>(c.Read), c.Message) << c.What;
  }
}

TEST_F(RegistryObject, NamesEnumerateAndDeletionTakesTheWholeSubtree) {
  TRegistry reg;
  ASSERT_TRUE(reg.OpenKey("Top\\B\\Deep", true));
  // The leading backslash is needed, because Top\B\Deep is the open key at this point.
  ASSERT_TRUE(reg.OpenKey("\\Top\\A", true));
  reg.WriteString("z", "");
  reg.WriteString("a", "");
  reg.WriteString("z", "again");  // keeps its place
  TStringList names;
  names.Add("old");
  reg.GetValueNames(&names);
  // In the order first written; Wine 8.0 keeps the values of a key sorted by name instead.
  EXPECT_EQ(Lines(names), test::UnderWine() ? (std::vector<std::string>{"a", "z"})
                                            : (std::vector<std::string>{"z", "a"}));
  // Top becomes the open key, so the DeleteKey calls below name its direct children.
  ASSERT_TRUE(reg.OpenKey("\\Top", false));
  EXPECT_TRUE(reg.HasSubKeys());
  reg.GetKeyNames(&names);
  // B was created before A, yet the keys come back in name order, and the old contents of the list
  // are gone.
  EXPECT_EQ(Lines(names), (std::vector<std::string>{"A", "B"}));

  EXPECT_TRUE(reg.DeleteKey("B"));
  EXPECT_FALSE(reg.KeyExists("\\Top\\B\\Deep"));
  EXPECT_TRUE(reg.KeyExists("\\Top\\A"));
  EXPECT_FALSE(reg.DeleteKey("B"));  // nothing left to delete
  // The open key itself or the root is never named by an empty path.
  for (const char* empty : {"", "\\", "\\\\\\"}) {
    // These paths have no component left once the backslashes are taken away. If one were taken as
    // the open key, the whole of Top would be deleted.
    EXPECT_FALSE(reg.DeleteKey(empty)) << empty;
  }
  EXPECT_TRUE(reg.KeyExists("\\Top\\A"));
  EXPECT_TRUE(reg.DeleteValue("missing") == false);
}

#ifndef _WIN32
// The Linux store's machine hive made read-only by its setting (ZUV_ADMIN).
TEST_F(RegistryObject, WithoutAdministrativeRightsAMachineKeyOpensForReadingOnly) {
  // The keys are made while the machine hive can still be written; the settings are switched
  // afterwards.
  TRegistry setup;
  setup.SetRootKey(HKEY_LOCAL_MACHINE);
  ASSERT_TRUE(setup.OpenKey("Software\\Vendor", true));
  setup.WriteString("v", "x");
  setup.CloseKey();
  const auto dir = UserRegistryPath();
  // The parent of the user registry path is the directory this test already uses, so the new
  // settings see the same keys. The final false takes the administrative rights away.
  SetRegistrySettings({std::filesystem::path(dir).parent_path().string(), {}, false});

  TRegistry reg;
  reg.SetRootKey(HKEY_LOCAL_MACHINE);
  // The key exists, so it is the requested access that makes this fail. OpenKeyReadOnly below
  // succeeds on the same path.
  EXPECT_FALSE(reg.OpenKey("Software\\Vendor", false));  // full access by default
  EXPECT_FALSE(reg.OpenKey("Software\\New", true));
  EXPECT_TRUE(reg.KeyExists("Software\\Vendor"));
  ASSERT_TRUE(reg.OpenKeyReadOnly("Software\\Vendor"));
  EXPECT_EQ(reg.ReadString("v"), "x");
  // Reads report a refusal by their result where they can, but a write has no result to return and
  // raises instead.
  EXPECT_EQ(test::MessageOf<ERegistryException>([&] { reg.WriteString("v", "y"); }),
            "Failed to set data for 'v'");
  EXPECT_FALSE(reg.DeleteKey("\\Software\\Vendor"));
  EXPECT_EQ(test::MessageOf<ERegistryException>([&] { reg.CreateKey("\\Software\\X"); }),
            "Failed to create key \\Software\\X");
}
#endif

}  // namespace
}  // namespace zuv::rtl
