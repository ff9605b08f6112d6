/*
 * Replaces an executable's main icon through the Windows resource update calls, taking the images
 * from an icon file or from another executable. Both paths parse the source's directory, then put
 * the group and each image it numbers into one PendingUpdate. Nothing reaches the executable until
 * Commit, so an early return or an exception drops the whole update through the destructor.
 */
#include "zuvedazaro/media/exeicons.h"

#include <algorithm>
#include <string>
#include <vector>

#include "zuvedazaro/media/icondir.h"
#include "zuvedazaro/platform/rtl/streams.h"
#include "zuvedazaro/platform/win/resources/resources.h"

namespace zuv::IconUtils {

namespace {

constexpr const char* kMainIcon = "MAINICON";

// An update that is discarded unless committed, on every path out.
class PendingUpdate {
 public:
  explicit PendingUpdate(const AnsiString& File)
      : handle_(win::BeginUpdateResourceA(File.c_str(), win::FALSE)) {}
  ~PendingUpdate() {
    if (handle_ != 0) win::EndUpdateResourceA(handle_, win::TRUE);
  }
  PendingUpdate(const PendingUpdate&) = delete;
  PendingUpdate& operator=(const PendingUpdate&) = delete;
  bool Begun() const { return handle_ != 0; }
  bool Put(const char* Type, const char* Name, const std::string& Data) {
    return win::UpdateResourceA(handle_, Type, Name, 0, Data.data(),
                                static_cast<win::DWORD>(Data.size())) != 0;
  }
  bool Commit() {
    // Clearing the handle before ending the update keeps the destructor from ending it a second
    // time, even when the commit fails.
    const win::HANDLE h = handle_;
    handle_ = 0;
    return win::EndUpdateResourceA(h, win::FALSE) != 0;
  }

 private:
  // Zero means that the update never began or that Commit has already ended it.
  win::HANDLE handle_;
};

// A module loaded as a data file, freed on every path out.
class DataModule {
 public:
  explicit DataModule(const AnsiString& File)
      : module_(win::LoadLibraryExA(File.c_str(), 0, win::LOAD_LIBRARY_AS_DATAFILE)) {}
  ~DataModule() {
    if (module_ != 0) win::FreeLibrary(module_);
  }
  DataModule(const DataModule&) = delete;
  DataModule& operator=(const DataModule&) = delete;
  bool Loaded() const { return module_ != 0; }
  // The bytes of (Type, Name); false when missing.
  bool Get(const char* Type, const char* Name, std::string& Data) const {
    const win::HRSRC r = win::FindResourceA(module_, Name, Type);
    if (r == 0) return false;
    const auto* p = static_cast<const char*>(win::LockResource(win::LoadResource(module_, r)));
    if (p == nullptr) return false;
    // The bytes belong to the loaded module, so they are copied out to stay valid after
    // FreeLibrary.
    Data.assign(p, win::SizeofResource(module_, r));
    return true;
  }

 private:
  win::HMODULE module_;
};

std::string ReadAt(rtl::TStream& File, int64_t Offset, uint32_t Size) {
  std::string data(Size, '\0');
  File.SetPosition(Offset);
  File.ReadBuffer(data.data(), static_cast<int32_t>(Size));
  return data;
}

}  // namespace

bool ReplaceExeIconFromIco(const AnsiString& ExeFile, const AnsiString& IcoFile) {
  PendingUpdate update(ExeFile);
  if (!update.Begun()) return false;
  rtl::TFileStream ico(IcoFile, rtl::fmOpenRead | rtl::fmShareDenyNone);
  const int64_t size = ico.Size();
  // Only the part that can hold a directory is read here; the parser also gets the full file size,
  // because the image ranges must be checked against that.
  std::string head(static_cast<size_t>(std::min<int64_t>(size, kelfunction::kMaxIconDirBytes)), '\0');
  ico.ReadBuffer(head.data(), static_cast<int32_t>(head.size()));
  kelfunction::TIconDirectory dir;
  if (!kelfunction::ParseIconDirectory(head, static_cast<uint64_t>(size), dir)) return false;
  if (!update.Put(win::RT_GROUP_ICON, kMainIcon, kelfunction::MakeIconGroup(dir, 1))) return false;
  for (size_t i = 0; i < dir.Entries.size(); ++i) {
    const auto& e = dir.Entries[i];
    // The parser has already checked that this range lies inside the file, so the buffer is never
    // larger than the icon file.
    const std::string image = ReadAt(ico, e.dwImageOffset, e.dwBytesInRes);
    // Image i is stored as number i + 1, matching the group built with a first number of 1: entry
    // 0 is RT_ICON 1.
    if (!update.Put(win::RT_ICON, win::MAKEINTRESOURCEA(static_cast<win::WORD>(i + 1)), image)) {
      return false;
    }
  }
  return update.Commit();
}

bool ReplaceExeIconFromExe(const AnsiString& ExeFile, const AnsiString& SourceExe) {
  DataModule source(SourceExe);
  if (!source.Loaded()) return false;
  std::string group;
  std::vector<uint16_t> numbers;
  if (!source.Get(win::RT_GROUP_ICON, kMainIcon, group) ||
      !kelfunction::ParseIconGroup(group, numbers)) {
    return false;
  }
  // All images are fetched before the update begins, so a source lacking one is refused without
  // opening ExeFile for update.
  std::vector<std::string> images(numbers.size());
  for (size_t i = 0; i < numbers.size(); ++i) {
    if (!source.Get(win::RT_ICON, win::MAKEINTRESOURCEA(numbers[i]), images[i])) return false;
  }
  PendingUpdate update(ExeFile);
  if (!update.Begun() || !update.Put(win::RT_GROUP_ICON, kMainIcon, group)) return false;
  for (size_t i = 0; i < numbers.size(); ++i) {
    if (!update.Put(win::RT_ICON, win::MAKEINTRESOURCEA(numbers[i]), images[i])) return false;
  }
  return update.Commit();
}

}  // namespace zuv::IconUtils
