/*
 * Makes a folder in the sandbox, maps it to a drive letter and makes that drive's root the current
 * directory. The constructor needs a live Sandbox, whose Root() holds the new folder. The
 * destructor undoes the map, the directory and the folder in that order.
 */
#include "support/tempdrive.h"

#include <stdlib.h>

#include <cstdio>

#include "support/sandbox.h"
#include "zuvedazaro/platform/win/files/drives.h"

namespace zuv::test {

TempDrive::TempDrive(char Letter, std::string_view Extra) : letter_(Letter) {
  std::string tmpl = (Sandbox::Root() / "drive-XXXXXX").string();
  if (mkdtemp(tmpl.data()) == nullptr) {
    std::perror("mkdtemp");
    std::abort();
  }
  folder_ = tmpl;
  saved_cwd_ = win::GetCurrentDir();
  // Letter C with Extra "D=/somewhere" and folder /tmp/x gives "C=/tmp/x;D=/somewhere".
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
  // saved_cwd_ was read under the earlier map, so that map must be back before the name is used.
  win::ReloadDriveMap();
  win::SetCurrentDirectoryA(saved_cwd_.c_str());
  std::error_code ec;
  std::filesystem::permissions(folder_, std::filesystem::perms::owner_all,
                               std::filesystem::perm_options::add, ec);
  std::filesystem::remove_all(folder_, ec);
}

std::string TempDrive::Name(std::string_view Relative) const {
  std::string name = std::string(1, letter_) + ":\\";
  for (char c : Relative) name += c == '/' ? '\\' : c;
  return name;
}

}  // namespace zuv::test
