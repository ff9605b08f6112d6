// Streams: the abstract TStream with the platform's buffer and copy rules, memory streams,
// string streams, and file streams over the platform's file layer.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "zuvedazaro/platform/rtl/object.h"
#include "zuvedazaro/platform/rtl/types.h"

namespace zuv::win {
class AtomicFileWriter;
}

namespace zuv::rtl {

enum TSeekOrigin : uint16_t { soBeginning = 0, soCurrent = 1, soEnd = 2 };

// File open modes: the access in the low nibble, sharing in the next one.
inline constexpr uint16_t fmCreate = 0xFFFF;
inline constexpr uint16_t fmOpenRead = 0x0000;
inline constexpr uint16_t fmOpenWrite = 0x0001;
inline constexpr uint16_t fmOpenReadWrite = 0x0002;
inline constexpr uint16_t fmShareCompat = 0x0000;
inline constexpr uint16_t fmShareExclusive = 0x0010;
inline constexpr uint16_t fmShareDenyWrite = 0x0020;
inline constexpr uint16_t fmShareDenyRead = 0x0030;
inline constexpr uint16_t fmShareDenyNone = 0x0040;

class TStream : public TObject {
  ZUV_CLASS(TStream, TObject)

 public:
  // Move up to Count bytes; return how many moved. They never raise for a short transfer.
  virtual int32_t Read(void* Buffer, int32_t Count) = 0;
  virtual int32_t Write(const void* Buffer, int32_t Count) = 0;
  // The new position from the origin.
  virtual int64_t Seek(int64_t Offset, TSeekOrigin Origin) = 0;

  int64_t Position() { return Seek(0, soCurrent); }
  void SetPosition(int64_t Pos) { Seek(Pos, soBeginning); }
  virtual int64_t Size();
  // Streams that cannot change their size ignore it.
  virtual void SetSize(int64_t NewSize);

  // Raise EReadError / EWriteError when fewer than Count bytes move.
  void ReadBuffer(void* Buffer, int32_t Count);
  void WriteBuffer(const void* Buffer, int32_t Count);
  // Copies Count bytes from Source's current position; Count 0 copies all of Source from its
  // start. Raises EReadError when Source runs short. Returns the bytes copied.
  int64_t CopyFrom(TStream* Source, int64_t Count);
};

// A stream over a block of memory that the class does not manage itself.
class TCustomMemoryStream : public TStream {
  ZUV_CLASS(TCustomMemoryStream, TStream)

 public:
  int32_t Read(void* Buffer, int32_t Count) override;
  int64_t Seek(int64_t Offset, TSeekOrigin Origin) override;
  int64_t Size() override { return size_; }
  void* Memory() const noexcept { return memory_; }
  void SaveToStream(TStream* Stream);
  // Writes the file anew through a TFileReplaceStream (the old file stays whole until the new
  // one is complete).
  void SaveToFile(const AnsiString& FileName);

 protected:
  void SetPointer(void* Ptr, int64_t Size) noexcept {
    memory_ = Ptr;
    size_ = Size;
  }
  int64_t position_ = 0;

 private:
  void* memory_ = nullptr;
  int64_t size_ = 0;
};

// A growable stream held in memory. Allocation failure raises EOutOfMemory.
class TMemoryStream : public TCustomMemoryStream {
  ZUV_CLASS(TMemoryStream, TCustomMemoryStream)

 public:
  // A write beyond Size (after a seek past the end) fills the gap with zeros.
  int32_t Write(const void* Buffer, int32_t Count) override;
  // Keeps the first NewSize bytes; moves the position back when it was beyond the end.
  void SetSize(int64_t NewSize) override;
  void Clear();
  // Replace the content by the whole of Stream (from its start) or of the file.
  void LoadFromStream(TStream* Stream);
  void LoadFromFile(const AnsiString& FileName);

 private:
  void Reserve(int64_t NewCapacity);
  std::vector<unsigned char> data_;
};

// A stream over a byte string.
class TStringStream : public TStream {
  ZUV_CLASS(TStringStream, TStream)

 public:
  explicit TStringStream(AnsiString AString = AnsiString()) : data_(std::move(AString)) {}
  int32_t Read(void* Buffer, int32_t Count) override;
  int32_t Write(const void* Buffer, int32_t Count) override;
  int64_t Seek(int64_t Offset, TSeekOrigin Origin) override;
  void SetSize(int64_t NewSize) override;
  const AnsiString& DataString() const noexcept { return data_; }
  // Up to Count bytes from the position, which moves past them.
  AnsiString ReadString(int32_t Count);
  void WriteString(const AnsiString& AString);

 private:
  AnsiString data_;
  int64_t position_ = 0;
};

// A stream over an open file handle of the platform's file layer; the handle stays the
// caller's.
class THandleStream : public TStream {
  ZUV_CLASS(THandleStream, TStream)

 public:
  explicit THandleStream(intptr_t AHandle) : handle_(AHandle) {}
  int32_t Read(void* Buffer, int32_t Count) override;
  int32_t Write(const void* Buffer, int32_t Count) override;
  int64_t Seek(int64_t Offset, TSeekOrigin Origin) override;
  void SetSize(int64_t NewSize) override;
  intptr_t Handle() const noexcept { return handle_; }

 protected:
  intptr_t handle_;
};

// A file opened by Windows name. Mode is fmCreate or an access mode combined with a sharing
// mode. Raises EFCreateError ("Cannot create file "NAME". REASON") or EFOpenError ("Cannot open
// file "NAME". REASON").
class TFileStream : public THandleStream {
  ZUV_CLASS(TFileStream, THandleStream)

 public:
  TFileStream(const AnsiString& FileName, uint16_t Mode);
  ~TFileStream() override;
  const AnsiString& FileName() const noexcept { return name_; }

 private:
  AnsiString name_;
};

// A file written anew through the file layer's atomic replacement (win::AtomicFileWriter):
// the bytes go to a new file that no one else can name, which takes FileName's place only at
// Commit, so FileName holds its whole old or its whole new content at every moment and a link
// of that name is replaced, never followed. Without a successful Commit (a failed write, an
// exception, a kill) FileName is left as it was. The stream only appends: Read gives nothing,
// and a seek may only name the current end (any other fails the stream).
class TFileReplaceStream : public TStream {
  ZUV_CLASS(TFileReplaceStream, TStream)

 public:
  // Raises EFCreateError ("Cannot create file "NAME". REASON") when FileName cannot be
  // replaced: a missing folder, a folder or read-only file of that name, a device name.
  explicit TFileReplaceStream(const AnsiString& FileName);
  ~TFileReplaceStream() override;
  int32_t Read(void* Buffer, int32_t Count) override;
  // All of Count, or 0 once a write has failed (the stream then stays failed).
  int32_t Write(const void* Buffer, int32_t Count) override;
  int64_t Seek(int64_t Offset, TSeekOrigin Origin) override;
  // Puts the content in FileName's place. Raises EWriteError ("Cannot write file "NAME".
  // REASON", e.g. that the disk is full) when a write or the replacement failed; FileName is
  // then unchanged. Once only.
  void Commit();
  // Raises the EWriteError that Commit would raise when a write has failed; else nothing.
  void CheckWrites() const;
  const AnsiString& FileName() const noexcept { return name_; }
  // Whether the entry this stream replaces is, right now, the file OtherFile (a Windows name)
  // names: the same device and inode, a hard link included; a link of the replaced name is
  // itself the entry, not what it points to. False when either is missing.
  bool Replaces(const AnsiString& OtherFile) const;

 private:
  [[noreturn]] void RaiseFailure(uint32_t Code) const;
  AnsiString name_;
  std::unique_ptr<win::AtomicFileWriter> writer_;
  int64_t size_ = 0;
  uint32_t error_ = 0;  // the first failure's Win32 code
};

// Writes FileName anew with what Fill writes to the stream it is handed, then commits. When
// Fill raises because a write failed, the stream's EWriteError (naming the file and the cause)
// comes out instead of the bare stream error; any other exception of Fill passes unchanged.
// FileName is unchanged whenever this raises.
void WriteFileAnew(const AnsiString& FileName, const std::function<void(TStream*)>& Fill);

// The module handle of the library itself, whose resources are the files compiled into it
// (src/zuvedazaro/resources/).
extern const intptr_t HInstance;
// The module that holds the resources of Instance: the module itself (the library has no
// separate language modules).
intptr_t FindResourceHInstance(intptr_t Instance);

// A read-only stream over a resource of a module. Raises EResNotFound ("Resource NAME not
// found") when the module has no such resource; writing raises EStreamError. The bytes stay
// valid while the module is loaded.
class TResourceStream : public TCustomMemoryStream {
  ZUV_CLASS(TResourceStream, TCustomMemoryStream)

 public:
  // ResName is a name or "#N"; ResType a type name or MAKEINTRESOURCEA value.
  TResourceStream(intptr_t Instance, const AnsiString& ResName, const char* ResType);
  static std::unique_ptr<TResourceStream> CreateFromID(intptr_t Instance, int32_t ResID,
                                                       const char* ResType);
  int32_t Write(const void* Buffer, int32_t Count) override;

 private:
  TResourceStream(intptr_t Instance, const char* Name, const AnsiString& Shown, const char* ResType);
};

}  // namespace zuv::rtl
