// The file-backed streams: THandleStream over a kernel handle of the file layer, TFileStream
// opening a Windows name, TFileReplaceStream writing one anew through the atomic replacement, and
// the file loaders of the memory streams.
#include <string>

#include "zuvedazaro/platform/rtl/exceptions.h"
#include "zuvedazaro/platform/rtl/streams.h"
#include "zuvedazaro/platform/win/files/atomicfile.h"
#include "zuvedazaro/platform/win/files/drives.h"
#include "zuvedazaro/platform/win/kernel/errors.h"
#include "zuvedazaro/platform/win/files/files.h"

namespace zuv::rtl {

namespace {

// The name shown in open errors: the full name, as the platform reports it.
AnsiString ShownName(const AnsiString& FileName) {
  // Falls back to the name as given when it cannot be expanded, so an error text always has a name
  // to show.
  std::string full;
  return win::FullPathName(FileName, full) ? full : FileName;
}

// Callers read the last error as the Code argument, so it is fixed before ShownName makes further
// calls that could replace it.
AnsiString FileError(const char* Verb, const AnsiString& FileName, win::DWORD Code) {
  return "Cannot " + std::string(Verb) + " file \"" + ShownName(FileName) + "\". " +
         win::SysErrorMessage(Code);
}

[[noreturn]] void RaiseLastOSError() {
  // Taken first, because building the message makes calls that could change the last error.
  const win::DWORD code = win::GetLastError();
  throw EOSError(
      "System Error.  Code: " + std::to_string(code) + ".\r\n" + win::SysErrorMessage(code), code);
}

}  // namespace

int32_t THandleStream::Read(void* Buffer, int32_t Count) {
  if (Count <= 0) return 0;
  win::DWORD done = 0;
  // A failed read returns 0, which the caller cannot tell from the end of the file.
  if (!win::ReadFile(handle_, Buffer, static_cast<win::DWORD>(Count), &done, nullptr)) return 0;
  return static_cast<int32_t>(done);
}

int32_t THandleStream::Write(const void* Buffer, int32_t Count) {
  if (Count <= 0) return 0;
  win::DWORD done = 0;
  // The result is not tested here: a failure shows only as a count below Count, which the caller
  // has to compare.
  win::WriteFile(handle_, Buffer, static_cast<win::DWORD>(Count), &done, nullptr);
  return static_cast<int32_t>(done);
}

int64_t THandleStream::Seek(int64_t Offset, TSeekOrigin Origin) {
  int64_t pos = 0;
  // Origin is passed on as the kernel's move method, so the TSeekOrigin values must keep matching
  // it.
  if (!win::SetFilePointerEx(handle_, Offset, &pos, static_cast<win::DWORD>(Origin))) return -1;
  return pos;
}

// The size is set through the file pointer, so the position is left at NewSize.
void THandleStream::SetSize(int64_t NewSize) {
  // A failed seek must not let SetEndOfFile cut the file at the old position.
  if (Seek(NewSize, soBeginning) < 0 || !win::SetEndOfFile(handle_)) RaiseLastOSError();
}

TFileStream::TFileStream(const AnsiString& FileName, uint16_t Mode)
    : THandleStream(win::INVALID_HANDLE_VALUE), name_(FileName) {
  // Compared as a whole before Mode is split into access and share bits; this branch empties an
  // existing file and shares it with nobody.
  if (Mode == fmCreate) {
    handle_ = win::CreateFileA(FileName.c_str(), win::GENERIC_READ | win::GENERIC_WRITE, 0, nullptr,
                               win::CREATE_ALWAYS, win::FILE_ATTRIBUTE_NORMAL, 0);
    if (handle_ == win::INVALID_HANDLE_VALUE) {
      throw EFCreateError(FileError("create", FileName, win::GetLastError()));
    }
    return;
  }
  static constexpr win::DWORD kAccess[] = {win::GENERIC_READ, win::GENERIC_WRITE,
                                           win::GENERIC_READ | win::GENERIC_WRITE};
  // fmShareCompat, fmShareExclusive, fmShareDenyWrite, fmShareDenyRead, fmShareDenyNone.
  static constexpr win::DWORD kShare[] = {0, 0, win::FILE_SHARE_READ, win::FILE_SHARE_WRITE,
                                          win::FILE_SHARE_READ | win::FILE_SHARE_WRITE};
  // The low four bits index kAccess and the next four kShare: Mode 0x20 gives access 0 and share
  // 2, so GENERIC_READ with FILE_SHARE_READ.
  const unsigned access = Mode & 0x0F;
  const unsigned share = (Mode & 0xF0) >> 4;
  // Keeps both table indexes in range: 0x50 gives share 5 and is refused, as is any bit above the
  // low byte.
  if (access > 2 || share > 4 || (Mode & 0xFF00) != 0) {
    throw EFOpenError(FileError("open", FileName, win::ERROR_INVALID_PARAMETER));
  }
  handle_ = win::CreateFileA(FileName.c_str(), kAccess[access], kShare[share], nullptr,
                             win::OPEN_EXISTING, win::FILE_ATTRIBUTE_NORMAL, 0);
  if (handle_ == win::INVALID_HANDLE_VALUE) {
    throw EFOpenError(FileError("open", FileName, win::GetLastError()));
  }
}

TFileStream::~TFileStream() {
  if (handle_ != win::INVALID_HANDLE_VALUE) win::CloseHandle(handle_);
}

TFileReplaceStream::TFileReplaceStream(const AnsiString& FileName)
    : name_(FileName), writer_(win::AtomicFileWriter::Open(FileName)) {
  if (!writer_) throw EFCreateError(FileError("create", FileName, win::GetLastError()));
}

TFileReplaceStream::~TFileReplaceStream() = default;

int32_t TFileReplaceStream::Read(void*, int32_t) { return 0; }

int32_t TFileReplaceStream::Write(const void* Buffer, int32_t Count) {
  // The first failure sticks: later writes take nothing, so no data can follow a gap.
  if (Count <= 0 || error_ != 0) return 0;
  if (!writer_->Write(Buffer, static_cast<size_t>(Count))) {
    error_ = win::GetLastError();
    // Zero in error_ means no failure, so a failure without a code needs a nonzero one or
    // CheckWrites would let it pass.
    if (error_ == 0) error_ = win::ERROR_GEN_FAILURE;
    return 0;
  }
  size_ += Count;
  return Count;
}

int64_t TFileReplaceStream::Seek(int64_t Offset, TSeekOrigin Origin) {
  // The position is always the end, so soCurrent and soEnd both count from size_. With size_ 100,
  // Seek(0, soCurrent) and Seek(100, soBeginning) return 100, while Seek(10, soBeginning) returns
  // -1 and records an error that blocks later writes and Commit.
  const int64_t target = Origin == soBeginning ? Offset : size_ + Offset;
  if (target == size_) return size_;
  // Moving back would need the file to be rewritten in place, which the replacement avoids.
  if (error_ == 0) error_ = win::ERROR_NEGATIVE_SEEK;
  return -1;
}

void TFileReplaceStream::RaiseFailure(uint32_t Code) const {
  throw EWriteError(FileError("write", name_, Code));
}

void TFileReplaceStream::CheckWrites() const {
  if (error_ != 0) RaiseFailure(error_);
}

void TFileReplaceStream::Commit() {
  // Must come before the writer's commit, so that a file with a missed write does not replace the
  // target.
  CheckWrites();
  if (!writer_->Commit()) RaiseFailure(win::GetLastError());
}

void WriteFileAnew(const AnsiString& FileName, const std::function<void(TStream*)>& Fill) {
  TFileReplaceStream file(FileName);
  try {
    Fill(&file);
  } catch (const EWriteError&) {
    // Prefers the recorded error, which names the file and the system's reason; the exception from
    // Fill goes on only when this stream recorded none.
    file.CheckWrites();
    throw;
  }
  // Reached only when Fill returns normally; a short write that Fill ignored still raises here.
  file.Commit();
}

void TCustomMemoryStream::SaveToFile(const AnsiString& FileName) {
  WriteFileAnew(FileName, [this](TStream* File) { SaveToStream(File); });
}

void TMemoryStream::LoadFromFile(const AnsiString& FileName) {
  // Other openers may read the file during the load but not write to it.
  TFileStream file(FileName, fmOpenRead | fmShareDenyWrite);
  LoadFromStream(&file);
}

}  // namespace zuv::rtl
