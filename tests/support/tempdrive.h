// A test fixture with a fresh temporary folder of the sandbox as the current directory for its
// lifetime; the current directory is restored and the folder removed afterwards. On Linux the
// folder is drive Letter (C: by default) of the drive map, which is restored too; on Windows,
// where the drives are the system's, it is a plain folder, and Letter and Extra have no effect
// (a test of the drive map is a Linux test). Name() gives the Windows name of a file in it on
// both systems.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace zuv::test {

class TempDrive {
 public:
  // Linux: Extra is appended to the drive map (ZUV_DRIVES syntax), e.g. "D=/somewhere".
  explicit TempDrive(char Letter = 'C', std::string_view Extra = {});
  ~TempDrive();
  TempDrive(const TempDrive&) = delete;
  TempDrive& operator=(const TempDrive&) = delete;

  const std::filesystem::path& Folder() const noexcept { return folder_; }
  // The host path of a drive-relative name given with '/' ("dir/a.txt").
  std::filesystem::path Host(std::string_view Relative) const;
  // Writes or reads a whole host file under the drive folder.
  void Put(std::string_view Relative, std::string_view Content) const;
  std::string Get(std::string_view Relative) const;
  // The Windows name (bytes in the ANSI code page) of a name relative to the folder, given with
  // '/': "C:\\dir\\a.txt" on Linux, the folder's full name and "\\dir\\a.txt" on Windows.
  std::string Name(std::string_view Relative) const;

 private:
  std::filesystem::path folder_;
  std::string saved_cwd_;
  char letter_ = 'C';
};

}  // namespace zuv::test
