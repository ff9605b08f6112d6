/*
 * Checks what the folder calls, the module file name and GUID creation return, and how they report
 * sizes and errors. The three folder calls share one helper that asks for the size first, then
 * allocates and fetches, so the test compares finished texts. The GUID test looks at the fixed
 * bits of random values and at the exact text of a hand-made one.
 */
#include "zuvedazaro/platform/win/files/files_system.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "zuvedazaro/platform/win/files/attrib.h"
#include "zuvedazaro/platform/win/files/find.h"

namespace zuv::win {
namespace {

using FolderCall = DWORD (*)(DWORD, char*);

// These two calls take the buffer before the size, the reverse of GetTempPathA; swapping the
// arguments lets all three fit FolderCall.
DWORD WindowsFolder(DWORD Size, char* Buffer) { return GetWindowsDirectoryA(Buffer, Size); }
DWORD SystemFolder(DWORD Size, char* Buffer) { return GetSystemDirectoryA(Buffer, Size); }

// The text of a folder call, checking its size convention on the way: the size needed with the
// NUL for too small a buffer (left untouched), the length without it once it fits.
std::string Folder(FolderCall Call) {
  char small[2] = "x";
  const DWORD need = Call(sizeof small, small);
  EXPECT_GT(need, sizeof small);
  EXPECT_STREQ(small, "x") << "too small a buffer is left alone";
  EXPECT_EQ(Call(0, nullptr), need);
  // For C:\windows, 10 characters, need is 11; the second call returns 10 and the resize drops the
  // NUL.
  std::string text(need, '\0');
  EXPECT_EQ(Call(need, text.data()), need - 1);
  text.resize(need - 1);
  return text;
}

TEST(SystemFolders, TheTemporaryWindowsAndSystemFolders) {
  const std::string temp = Folder(GetTempPathA);
  const std::string windows = Folder(WindowsFolder);
  const std::string system = Folder(SystemFolder);
  EXPECT_EQ(temp.back(), '\\') << temp;
  EXPECT_NE(windows.back(), '\\') << windows;
  // From position 0, rfind can match only at the start, so this is a prefix test.
  EXPECT_EQ(system.rfind(windows + "\\", 0), 0u) << system << " lies in " << windows;
  EXPECT_EQ(GetFileAttributesA(temp.c_str()) & FILE_ATTRIBUTE_DIRECTORY, FILE_ATTRIBUTE_DIRECTORY)
      << temp;
#ifdef _WIN32
  // On Linux the two exist on the default C: drive only (the tests map their own).
  EXPECT_EQ(GetFileAttributesA(system.c_str()) & FILE_ATTRIBUTE_DIRECTORY, FILE_ATTRIBUTE_DIRECTORY)
      << system;
#else
  EXPECT_EQ(windows, "C:\\windows");
  EXPECT_EQ(system, "C:\\windows\\system32");
#endif
}

TEST(SystemFolders, TheMainModulesFileName) {
  char name[MAX_PATH];
  const DWORD n = GetModuleFileNameA(0, name, MAX_PATH);
  ASSERT_GT(n, 0u);
  ASSERT_LT(n, MAX_PATH);
  EXPECT_EQ(std::strlen(name), n);
  const std::string text(name, n);
  EXPECT_NE(text.find("files_system_test"), std::string::npos) << text;
  EXPECT_EQ(GetFileAttributesA(name) & FILE_ATTRIBUTE_DIRECTORY, 0u) << "an existing file";
  // Five bytes take four characters and the NUL; the call then returns the buffer size, not a text
  // length.
  char cut[5];
  EXPECT_EQ(GetModuleFileNameA(0, cut, sizeof cut), sizeof cut);
  EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
  EXPECT_EQ(std::string(cut), text.substr(0, sizeof cut - 1)) << "cut, with a NUL";
  EXPECT_EQ(GetModuleFileNameA(0, nullptr, MAX_PATH), 0u);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

TEST(Guids, NewGuidsAreRandomOfVersionFour) {
  GUID a;
  GUID b;
  ASSERT_EQ(CoCreateGuid(&a), S_OK);
  ASSERT_EQ(CoCreateGuid(&b), S_OK);
  EXPECT_NE(GuidToString(a), GuidToString(b));
  for (const GUID& g : {a, b}) {
    // The version is in the top four bits of Data3, the variant (binary 10) in the top two of
    // Data4[0].
    EXPECT_EQ(g.Data3 >> 12, 4) << GuidToString(g);
    EXPECT_EQ(g.Data4[0] & 0xC0, 0x80) << GuidToString(g);
  }
  EXPECT_EQ(CoCreateGuid(nullptr), E_POINTER);
  GUID fixed;
  fixed.Data1 = 0x0123ABCD;
  fixed.Data2 = 0x4567;
  fixed.Data3 = 0x89EF;
  const uint8_t tail[8] = {0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF};
  std::memcpy(fixed.Data4, tail, sizeof tail);
  // Data1 to Data3 print as numbers, Data4 byte by byte, its first two bytes forming the fourth
  // group.
  EXPECT_EQ(GuidToString(fixed), "{0123ABCD-4567-89EF-0123-456789ABCDEF}");
}

}  // namespace
}  // namespace zuv::win
