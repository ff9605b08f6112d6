/*
 * Provides file tests, folder creation, searches, date conversion, opening, appending and
 * file-name splitting on top of the Win32 layer. Many calls pass a failure back as false, -1, 0 or
 * a Win32 code, while RaiseInOutError, AppendToFile and ForceDirectories can throw. A search keeps
 * its state in the caller's TSearchRec: FindFirst sets the handle and mask, FindNext continues
 * with them, and FindClose releases the handle. Dates pass between packed DOS values and day
 * counts from 1899-12-30 by way of FILETIME. Path, name and extension are cut at the position
 * LastDelimiter finds.
 */
#include "zuvedazaro/platform/rtl/sysutils_files.h"

#include <cmath>
#include <limits>

#include "zuvedazaro/platform/locale/codepage.h"
#include "zuvedazaro/platform/locale/leadbytes.h"
#include "zuvedazaro/platform/rtl/exceptions.h"
#include "zuvedazaro/platform/rtl/strings.h"
#include "zuvedazaro/platform/rtl/sysutils_files_internal.h"
#include "zuvedazaro/platform/win/files/attrib.h"
#include "zuvedazaro/platform/win/files/drives.h"
#include "zuvedazaro/platform/win/files/fileops.h"
#include "zuvedazaro/platform/win/files/files.h"

namespace zuv::rtl {

namespace {

// The attributes that can exclude an entry from a search. Read-only and archive are left out, so
// files carrying them are returned whatever mask the caller gives.
constexpr int32_t kSpecialAttributes = faHidden | faSysFile | faVolumeID | faDirectory;
// FILETIME ticks per day, and days from 1601-01-01 to 1899-12-30.
constexpr int64_t kTicksPerDay = 864000000000LL;
constexpr int64_t kDaysTo1899 = 109205;

void FillFromData(TSearchRec& F) {
  const win::WIN32_FIND_DATAA& d = F.FindData;
  F.Name = d.cFileName;
  F.Attr = static_cast<int32_t>(d.dwFileAttributes);
  // The high half is widened before the shift; shifting a 32-bit value by 32 would be undefined.
  F.Size = (int64_t{d.nFileSizeHigh} << 32) | d.nFileSizeLow;
  win::FILETIME local;
  win::WORD date = 0;
  win::WORD time = 0;
  // The find data holds UTC, so it is converted to local time before packing. If either conversion
  // fails, Time becomes 0 and the entry is still returned.
  F.Time = win::FileTimeToLocalFileTime(&d.ftLastWriteTime, &local) &&
                   win::FileTimeToDosDateTime(&local, &date, &time)
               ? static_cast<int32_t>((uint32_t{date} << 16) | time)
               : 0;
}

// Skips entries the mask excludes; 0 when F holds an entry.
int32_t FindMatching(TSearchRec& F) {
  while ((F.FindData.dwFileAttributes & static_cast<uint32_t>(F.ExcludeAttr)) != 0) {
    if (!win::FindNextFileA(F.FindHandle, &F.FindData)) {
      // The code is read before FindClose, since closing the handle may change the last error.
      const auto code = static_cast<int32_t>(win::GetLastError());
      FindClose(F);
      return code;
    }
  }
  FillFromData(F);
  return 0;
}

// Days and fraction of a TDateTime, with the negative-date rule (the fraction counts forward
// from the day's start also before 1899-12-30).
void SplitDateTime(TDateTime Value, int64_t& Days, double& Fraction) {
  // For -1.25, trunc gives day -1 and the remainder is -0.25; its absolute value, 0.25, means
  // 06:00 on 1899-12-29.
  double whole = std::trunc(Value);
  Fraction = std::fabs(Value - whole);
  Days = static_cast<int64_t>(whole);
}

}  // namespace

int32_t FindFirst(const AnsiString& Path, int32_t Attr, TSearchRec& F) {
  // Keeps the special bits the caller did not ask for. With Attr faDirectory (0x10) the result is
  // 0x0E, so hidden, system and volume entries are skipped.
  F.ExcludeAttr = ~Attr & kSpecialAttributes;
  // F must not still hold an open search, because its handle is overwritten here without being
  // closed.
  F.FindHandle = win::FindFirstFileA(Path.c_str(), &F.FindData);
  if (F.FindHandle == win::INVALID_HANDLE_VALUE) return static_cast<int32_t>(win::GetLastError());
  // The first entry found may itself be excluded. If no later one fits, the result is the error
  // from FindNextFileA and the handle is already closed.
  return FindMatching(F);
}

int32_t FindNext(TSearchRec& F) {
  // FindMatching may have closed the search after running out of entries; a further call then
  // reports the end again instead of using a dead handle.
  if (F.FindHandle == win::INVALID_HANDLE_VALUE)
    return static_cast<int32_t>(win::ERROR_NO_MORE_FILES);
  // A failure here leaves the handle open, unlike one inside FindMatching, so the caller must
  // still call FindClose after the last entry.
  if (!win::FindNextFileA(F.FindHandle, &F.FindData)) {
    return static_cast<int32_t>(win::GetLastError());
  }
  return FindMatching(F);
}

void FindClose(TSearchRec& F) {
  if (F.FindHandle != win::INVALID_HANDLE_VALUE) {
    win::FindClose(F.FindHandle);
    F.FindHandle = win::INVALID_HANDLE_VALUE;
  }
}

bool FileExists(const AnsiString& FileName) {
  const win::DWORD attrs = win::GetFileAttributesA(FileName.c_str());
  // A failed query for whatever reason, not just a missing file, counts as "does not exist".
  return attrs != win::INVALID_FILE_ATTRIBUTES && (attrs & win::FILE_ATTRIBUTE_DIRECTORY) == 0;
}

bool DirectoryExists(const AnsiString& Directory) {
  const win::DWORD attrs = win::GetFileAttributesA(Directory.c_str());
  return attrs != win::INVALID_FILE_ATTRIBUTES && (attrs & win::FILE_ATTRIBUTE_DIRECTORY) != 0;
}

bool CreateDir(const AnsiString& Dir) { return win::CreateDirectoryA(Dir.c_str(), nullptr); }

bool RemoveDir(const AnsiString& Dir) { return win::RemoveDirectoryA(Dir.c_str()); }

bool ForceDirectories(const AnsiString& Dir) {
  if (Dir.empty()) throw EInOutError("Unable to create directory", 0);
  AnsiString dir = Dir;
  // The LastDelimiter test makes sure the final byte is a real backslash and not the second half
  // of a double-byte character, which must not be cut.
  if (dir.back() == '\\' && LastDelimiter("\\", dir) == Length(dir)) dir.pop_back();
  if (dir.size() < 3 || DirectoryExists(dir) || ExtractFilePath(dir) == dir) return true;
  // Parents are made first because CreateDirectoryA creates only the last level. For "C:\a\b" with
  // neither folder present, the recursion reaches "C:", stops there as shorter than three bytes,
  // then creates "C:\a" and "C:\a\b" on the way back.
  return ForceDirectories(ExtractFilePath(dir)) && CreateDir(dir);
}

bool DeleteFile(const AnsiString& FileName) { return win::DeleteFileA(FileName.c_str()); }

bool RenameFile(const AnsiString& OldName, const AnsiString& NewName) {
  return win::MoveFileA(OldName.c_str(), NewName.c_str());
}

int32_t FileGetAttr(const AnsiString& FileName) {
  const win::DWORD attrs = win::GetFileAttributesA(FileName.c_str());
  return attrs == win::INVALID_FILE_ATTRIBUTES ? -1 : static_cast<int32_t>(attrs);
}

int32_t FileSetAttr(const AnsiString& FileName, int32_t Attr) {
  if (win::SetFileAttributesA(FileName.c_str(), static_cast<win::DWORD>(Attr))) return 0;
  return static_cast<int32_t>(win::GetLastError());
}

TDateTime FileDateToDateTime(int32_t FileDate) {
  const auto value = static_cast<uint32_t>(FileDate);
  win::FILETIME ft;
  // The high word is the date and the low word the time. No time zone is applied, so a local DOS
  // value gives a local TDateTime.
  if (!win::DosDateTimeToFileTime(static_cast<win::WORD>(value >> 16),
                                  static_cast<win::WORD>(value), &ft)) {
    return 0;
  }
  win::SYSTEMTIME st;
  if (!win::FileTimeToSystemTime(&ft, &st)) return 0;
  return SystemTimeToDateTime(st);
}

TDateTime SystemTimeToDateTime(const win::SYSTEMTIME& SystemTime) {
  win::SYSTEMTIME dateOnly = SystemTime;
  // The time of day is cleared so that the tick count is a whole number of days; it is added
  // separately below.
  dateOnly.wHour = dateOnly.wMinute = dateOnly.wSecond = dateOnly.wMilliseconds = 0;
  win::FILETIME ft;
  if (!win::SystemTimeToFileTime(&dateOnly, &ft)) return 0;
  const auto days = static_cast<int64_t>(win::FileTimeValue(ft) / kTicksPerDay) - kDaysTo1899;
  const double time = (SystemTime.wHour * 3600000.0 + SystemTime.wMinute * 60000.0 +
                       SystemTime.wSecond * 1000.0 + SystemTime.wMilliseconds) /
                      86400000.0;
  // Before 1899-12-30 the fraction is subtracted, since it still counts forward from the start of
  // the day. 1899-12-29 06:00 has days -1 and time 0.25, giving -1.25, which SplitDateTime takes
  // apart again.
  return days >= 0 ? days + time : days - time;
}

int32_t DateTimeToFileDate(TDateTime DateTime) {
  // NaN and infinity have no whole day count, and converting them to an integer would be
  // undefined.
  if (!std::isfinite(DateTime)) return 0;
  int64_t days = 0;
  double fraction = 0;
  SplitDateTime(DateTime, days, fraction);
  auto ms = static_cast<int64_t>(std::llround(fraction * 86400000.0));
  // Rounding to milliseconds can reach a full day, as with a fraction of 0.9999999999; that
  // becomes midnight of the next day.
  if (ms >= 86400000) {
    ms -= 86400000;
    ++days;
  }
  // One millisecond is 10000 ticks of 100 ns. A negative sum lies before 1601, where FILETIME
  // starts, and is rejected before the unsigned cast.
  const int64_t ticks = (days + kDaysTo1899) * kTicksPerDay + ms * 10000;
  if (ticks < 0) return 0;
  const win::FILETIME ft = win::MakeFileTime(static_cast<uint64_t>(ticks));
  win::WORD date = 0;
  win::WORD time = 0;
  if (!win::FileTimeToDosDateTime(&ft, &date, &time)) return 0;
  return static_cast<int32_t>((uint32_t{date} << 16) | time);
}

win::HANDLE FileOpen(const AnsiString& FileName, uint32_t Mode) {
  // Both tables are indexed by fields of Mode: the low four bits choose the access, the next four
  // the sharing. Mode 0x42 gives access 2 and share 4, so read and write, with others allowed
  // both. Share values 0 and 1 both mean exclusive.
  static constexpr win::DWORD kAccess[] = {win::GENERIC_READ, win::GENERIC_WRITE,
                                           win::GENERIC_READ | win::GENERIC_WRITE};
  static constexpr win::DWORD kShare[] = {0, 0, win::FILE_SHARE_READ, win::FILE_SHARE_WRITE,
                                          win::FILE_SHARE_READ | win::FILE_SHARE_WRITE};
  const uint32_t access = Mode & 0x0F;
  const uint32_t share = (Mode & 0xF0) >> 4;
  if (access > 2 || share > 4) {
    // The last error is set by hand so that a bad mode can be examined in the same way as a failed
    // CreateFileA.
    win::SetLastError(win::ERROR_INVALID_PARAMETER);
    return win::INVALID_HANDLE_VALUE;
  }
  return win::CreateFileA(FileName.c_str(), kAccess[access], kShare[share], nullptr,
                          win::OPEN_EXISTING, win::FILE_ATTRIBUTE_NORMAL, 0);
}

void FileClose(win::HANDLE Handle) { win::CloseHandle(Handle); }

void RaiseInOutError(win::DWORD Code) {
  const char* text = nullptr;
  switch (Code) {
    case win::ERROR_FILE_NOT_FOUND:
      text = "File not found";
      break;
    case win::ERROR_PATH_NOT_FOUND:
      text = "Invalid filename";
      break;
    case win::ERROR_TOO_MANY_OPEN_FILES:
      text = "Too many open files";
      break;
    case win::ERROR_ACCESS_DENIED:
      text = "File access denied";
      break;
    default:
      break;
  }
  throw EInOutError(text != nullptr ? text : "I/O error " + std::to_string(Code), Code);
}

void AppendToFile(const AnsiString& FileName, std::string_view Data) {
  // FILE_APPEND_DATA without general write access makes the system place each write at the current
  // end of file, so there is no separate seek that another writer could get in between.
  win::OwnedHandle file(win::CreateFileA(FileName.c_str(), win::FILE_APPEND_DATA,
                                         win::FILE_SHARE_READ | win::FILE_SHARE_WRITE, nullptr,
                                         win::OPEN_ALWAYS, win::FILE_ATTRIBUTE_NORMAL, 0));
  if (!file.Valid()) RaiseInOutError(win::GetLastError());
  win::DWORD written = 0;
  // The data goes out in one call; splitting it would let another writer's data land between the
  // pieces.
  const bool ok = win::WriteFile(file.Get(), Data.data(), static_cast<win::DWORD>(Data.size()),
                                 &written, nullptr) != 0 &&
                  written == Data.size();
  // A short write without an error code ran out of room.
  const win::DWORD error =
      ok ? 0 : (win::GetLastError() != 0 ? win::GetLastError() : win::ERROR_DISK_FULL);
  // The file is closed before anything is thrown, and the write error was saved above because
  // closing may replace the last error. A failed close is reported only if the write itself
  // succeeded.
  const bool closed = file.Close() != 0;
  if (!ok) RaiseInOutError(error);
  if (!closed) RaiseInOutError(win::GetLastError());
}

int32_t LastDelimiter(std::string_view Delimiters, std::string_view S) {
  int32_t last = 0;
  // The scan runs from the front because a byte's role depends on the ones before it: in code page
  // 932 the byte 0x5C is a backslash on its own but the second half of a character after 0x83.
  const uint32_t cp = locale::GetACP();
  for (size_t i = 0; i < S.size();) {
    const auto c = static_cast<uint8_t>(S[i]);
    if (locale::IsDBCSLeadByteEx(cp, c)) {
      i += 2;  // the trail byte never counts as a delimiter
      continue;
    }
    if (Delimiters.find(static_cast<char>(c)) != std::string_view::npos) {
      last = static_cast<int32_t>(i + 1);
    }
    ++i;
  }
  return last;
}

AnsiString ExtractFilePath(std::string_view FileName) {
  // The 1-based position of the delimiter is also the length up to and including it, and 0 gives
  // an empty path. ExtractFileName uses the same number as its start, so the two parts joined give
  // back FileName.
  return AnsiString(FileName.substr(0, static_cast<size_t>(LastDelimiter("\\:", FileName))));
}

AnsiString ExtractFileName(std::string_view FileName) {
  return AnsiString(FileName.substr(static_cast<size_t>(LastDelimiter("\\:", FileName))));
}

AnsiString ExtractFileExt(std::string_view FileName) {
  // Searching for the path delimiters too keeps a dot in a folder name from counting: in
  // "C:\a.b\c" the last hit is a backslash, so the extension is empty.
  const int32_t i = LastDelimiter(".\\:", FileName);
  if (i > 0 && FileName[static_cast<size_t>(i - 1)] == '.') {
    return AnsiString(FileName.substr(static_cast<size_t>(i - 1)));
  }
  return AnsiString();
}

AnsiString ChangeFileExt(std::string_view FileName, std::string_view Extension) {
  int32_t i = LastDelimiter(".\\:", FileName);
  // Without an extension, i is set one past the end so that the cut below keeps the whole name.
  // The test for 0 must come first, as i - 1 would otherwise index before the start. "a.txt" with
  // ".bak" has i = 2 and gives "a.bak".
  if (i == 0 || FileName[static_cast<size_t>(i - 1)] != '.') i = Length(FileName) + 1;
  return AnsiString(FileName.substr(0, static_cast<size_t>(i - 1))) + AnsiString(Extension);
}

AnsiString ExtractFileDrive(std::string_view FileName) {
  if (FileName.size() >= 2 && FileName[1] == ':') return AnsiString(FileName.substr(0, 2));
  if (FileName.size() >= 2 && FileName[0] == '\\' && FileName[1] == '\\') {
    // Up to the backslash that ends the share name (1-based I as the run-time library counts).
    int32_t separators = 0;
    // For "\\srv\sh\f", i starts at the "s" of the server, passes the backslash at 6 and stops on
    // the one at 9; the step back leaves 8 bytes, "\\srv\sh".
    size_t i = 3;
    while (i < FileName.size() && separators < 2) {
      if (FileName[i - 1] == '\\') ++separators;
      if (separators < 2) ++i;
    }
    if (FileName[i - 1] == '\\') --i;
    return AnsiString(FileName.substr(0, i));
  }
  return AnsiString();
}

AnsiString ExpandFileName(std::string_view FileName) {
  std::string full;
  return win::FullPathName(FileName, full) ? full : AnsiString();
}

int32_t detail::LocalDosAge(const win::FILETIME& Utc) {
  win::FILETIME local;
  win::WORD date = 0;
  win::WORD time = 0;
  if (!win::FileTimeToLocalFileTime(&Utc, &local) ||
      !win::FileTimeToDosDateTime(&local, &date, &time)) {
    // A time that cannot be converted gives -1 here, whereas FillFromData stores 0 for the same
    // failure.
    return -1;
  }
  return static_cast<int32_t>((uint32_t{date} << 16) | time);
}

}  // namespace zuv::rtl
