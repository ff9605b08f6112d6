#include "support/tempdrive.h"

#include <stdlib.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>

#include "support/sandbox.h"
#include "zuvedazaro/platform/win/files/drives.h"

namespace zuv::test {

TempDrive::TempDrive(char Letter, std::string_view Extra) {
  std::string tmpl = (Sandbox::Root() / "drive-XXXXXX").string();
  if (mkdtemp(tmpl.data()) == nullptr) {
    std::perror("mkdtemp");
    std::abort();
  }
  folder_ = tmpl;
  saved_cwd_ = win::GetCurrentDir();
  std::string spec(1, Letter);
  spec += '=';
  spec += folder_.string();
  if (!Extra.empty()) {
    spec += ';';
    spec += Extra;
  }
  if (!win::SetDriveMap(spec)) {
    std::fprintf(stderr, "TempDrive: bad drive map %s\n", spec.c_str());
    std::abort();
  }
  const std::string root = std::string(1, Letter) + ":\\";
  win::SetCurrentDirectoryA(root.c_str());
}

TempDrive::~TempDrive() {
  win::ReloadDriveMap();
  win::SetCurrentDirectoryA(saved_cwd_.c_str());
  std::error_code ec;
  std::filesystem::permissions(folder_, std::filesystem::perms::owner_all,
                               std::filesystem::perm_options::add, ec);
  std::filesystem::remove_all(folder_, ec);
}

std::filesystem::path TempDrive::Host(std::string_view Relative) const {
  return folder_ / std::filesystem::path(Relative);
}

void TempDrive::Put(std::string_view Relative, std::string_view Content) const {
  const auto path = Host(Relative);
  std::filesystem::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(Content.data(), static_cast<std::streamsize>(Content.size()));
}

std::string TempDrive::Get(std::string_view Relative) const {
  std::ifstream in(Host(Relative), std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace zuv::test
