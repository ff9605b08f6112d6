#include "support/tempdrive.h"

#include <fstream>
#include <iterator>

// What TempDrive does the same way on both systems; the drive itself is made in
// tempdrive_posix.cpp (a drive of the drive map) and tempdrive_win32.cpp (a folder).
namespace zuv::test {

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
