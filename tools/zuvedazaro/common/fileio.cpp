#include "common/fileio.h"

#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <limits>
#include <system_error>

namespace zuv::cli {

namespace {
// The library's streams move at most 2 GiB - 1 bytes in one call.
bool FitsOneCall(const std::string& Data, std::string& Error) {
  if (Data.size() <= static_cast<std::size_t>(std::numeric_limits<int32_t>::max())) return true;
  Error = "input larger than 2 GiB - 1 bytes";
  return false;
}
}  // namespace

bool ReadAllInput(std::string_view Name, std::string& Data, std::string& Error) {
  if (Name == "-") {
    Data.assign(std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>());
    if (std::cin.bad()) {
      Error = "cannot read standard input";
      return false;
    }
    return FitsOneCall(Data, Error);
  }
  std::ifstream in{std::string(Name), std::ios::binary};
  if (!in) {
    Error = "cannot open " + std::string(Name) + ": " + std::strerror(errno);
    return false;
  }
  Data.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  if (in.bad()) {
    Error = "cannot read " + std::string(Name);
    return false;
  }
  return FitsOneCall(Data, Error);
}

bool WriteAllOutput(std::string_view Name, const std::string& Data, std::string& Error) {
  if (Name == "-") {
    std::cout.write(Data.data(), static_cast<std::streamsize>(Data.size()));
    std::cout.flush();
    if (!std::cout) {
      Error = "cannot write standard output";
      return false;
    }
    return true;
  }
  const std::filesystem::path target{std::string(Name)};
  std::filesystem::path temp = target;
  temp += ".part" + std::to_string(::getpid());
  {
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    out.write(Data.data(), static_cast<std::streamsize>(Data.size()));
    out.close();
    if (!out) {
      std::error_code ignored;
      std::filesystem::remove(temp, ignored);
      Error = "cannot write " + target.string();
      return false;
    }
  }
  std::error_code ec;
  std::filesystem::rename(temp, target, ec);
  if (ec) {
    std::error_code ignored;
    std::filesystem::remove(temp, ignored);
    Error = "cannot write " + target.string() + ": " + ec.message();
    return false;
  }
  return true;
}

}  // namespace zuv::cli
