#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <system_error>

#include "support/sandbox.h"
#include "support/tempdrive.h"
#include "zuvedazaro/platform/locale/codepage.h"

// The Windows TempDrive: a new folder in the sandbox as the current directory; the drives are
// the system's, so no letter is mapped.
namespace zuv::test {

TempDrive::TempDrive(char Letter, std::string_view Extra) : letter_(Letter) {
  if (!Extra.empty()) {
    std::fprintf(stderr, "TempDrive: a drive map (%.*s) exists on Linux only\n",
                 static_cast<int>(Extra.size()), Extra.data());
    std::abort();
  }
  static std::atomic<unsigned> next{0};
  std::error_code ec;
  // create_directory reports false for a name that exists: the folder is always a new one.
  do {
    folder_ = Sandbox::Root() / ("drive-" + std::to_string(++next));
  } while (!std::filesystem::create_directory(folder_, ec) && !ec);
  if (ec) {
    std::fprintf(stderr, "TempDrive: cannot make %s: %s\n", folder_.string().c_str(),
                 ec.message().c_str());
    std::abort();
  }
  saved_cwd_ = std::filesystem::current_path().string();
  std::filesystem::current_path(folder_);
}

TempDrive::~TempDrive() {
  std::error_code ec;
  std::filesystem::current_path(saved_cwd_, ec);
  std::filesystem::remove_all(folder_, ec);
}

std::string TempDrive::Name(std::string_view Relative) const {
  const std::wstring folder = folder_.wstring();
  std::string name =
      locale::WideToMultiByte(locale::CP_ACP, std::u16string(folder.begin(), folder.end()));
  if (!Relative.empty()) name += '\\';
  for (char c : Relative) name += c == '/' ? '\\' : c;
  return name;
}

}  // namespace zuv::test
