#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "support/env.h"
#include "support/sandbox.h"

// The Windows sandbox: a fresh folder in the user's temporary folder (GetTempPathW) with a name
// no other process has, made and removed with the system's calls. TMP, TEMP and TMPDIR point
// to its "tmp" folder, so what the tests and the library put in temporary files stays inside
// and goes with it. The registry has a sandbox of its own (registry_sandbox.h).
namespace zuv::test {

namespace {

std::filesystem::path g_root;

[[noreturn]] void Fatal(const char* What) {
  std::fprintf(stderr, "sandbox: %s failed (error %lu)\n", What, ::GetLastError());
  std::fflush(stderr);
  std::_Exit(1);
}

// Removes Folder and everything in it; links and junctions are removed, not followed, and
// read-only entries are made writable first.
void RemoveTree(const std::wstring& Folder) {
  WIN32_FIND_DATAW data;
  const HANDLE find = ::FindFirstFileW((Folder + L"\\*").c_str(), &data);
  if (find != INVALID_HANDLE_VALUE) {
    do {
      const std::wstring name = data.cFileName;
      if (name == L"." || name == L"..") continue;
      const std::wstring path = Folder + L"\\" + name;
      if (data.dwFileAttributes & FILE_ATTRIBUTE_READONLY) {
        ::SetFileAttributesW(path.c_str(), data.dwFileAttributes & ~FILE_ATTRIBUTE_READONLY);
      }
      const bool folder = (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
      const bool link = (data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
      if (folder && !link) {
        RemoveTree(path);
      } else if (folder) {
        ::RemoveDirectoryW(path.c_str());
      } else {
        ::DeleteFileW(path.c_str());
      }
    } while (::FindNextFileW(find, &data));
    ::FindClose(find);
  }
  ::RemoveDirectoryW(Folder.c_str());
}

void MakeFolder(const std::wstring& Path) {
  if (!::CreateDirectoryW(Path.c_str(), nullptr)) Fatal("creating a sandbox folder");
}

}  // namespace

Sandbox::Sandbox() {
  // No dialog boxes for failing drives or crashes: a test that fails must fail, not wait.
  ::SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX | SEM_NOOPENFILEERRORBOX);
  wchar_t temp[MAX_PATH + 1];
  const DWORD n = ::GetTempPathW(MAX_PATH + 1, temp);
  if (n == 0 || n > MAX_PATH) Fatal("GetTempPathW");
  std::wstring base(temp, n);
  if (base.back() != L'\\') base += L'\\';
  base += L"zuvtest-" + std::to_wstring(::GetCurrentProcessId()) + L"-" +
          std::to_wstring(::GetTickCount64());
  std::wstring root = base;
  // The name is taken only by a folder this call makes (CreateDirectoryW fails on one that
  // exists), so no other process can have given it to us.
  for (int i = 1; !::CreateDirectoryW(root.c_str(), nullptr); ++i) {
    if (::GetLastError() != ERROR_ALREADY_EXISTS || i > 1000) Fatal("creating the sandbox");
    root = base + L"-" + std::to_wstring(i);
  }
  g_root = root;
  const std::wstring tmp = root + L"\\tmp";
  MakeFolder(tmp);
  const std::string tmpText = std::filesystem::path(tmp).string();
  for (const char* var : {"TMP", "TEMP", "TMPDIR"}) SetEnv(var, tmpText);
}

Sandbox::~Sandbox() {
  // Not inside the folder being removed.
  wchar_t here[MAX_PATH + 1];
  const DWORD n = ::GetCurrentDirectoryW(MAX_PATH + 1, here);
  const std::wstring root = g_root.wstring();
  if (n > 0 && n <= MAX_PATH && std::wstring(here, n).rfind(root, 0) == 0) {
    const std::wstring parent = g_root.parent_path().wstring();
    ::SetCurrentDirectoryW(parent.c_str());
  }
  RemoveTree(root);
}

const std::filesystem::path& Sandbox::Root() { return g_root; }

}  // namespace zuv::test
