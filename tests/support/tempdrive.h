// A test fixture that maps a drive letter (C: by default) to a fresh temporary folder of the
// sandbox for its lifetime, with the current directory at that drive's root; the drive map
// and the current directory are restored afterwards.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace zuv::test {

class TempDrive {
 public:
  // Extra is appended to the drive map (ZUV_DRIVES syntax), e.g. "D=/somewhere".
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

 private:
  std::filesystem::path folder_;
  std::string saved_cwd_;
};

}  // namespace zuv::test
