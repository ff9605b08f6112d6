// TStream and the memory-backed streams. The file-backed parts (THandleStream, TFileStream and
// the file loaders of the memory streams) live in filestream.cpp.
#include "zuvedazaro/platform/rtl/streams.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>
#include <stdexcept>

#include "zuvedazaro/platform/rtl/exceptions.h"

namespace zuv::rtl {

namespace {
constexpr int32_t kCopyBlock = 0xF000;

// Plain arithmetic without limits: Size 10, Offset -3 and soEnd give 7, but a result may also be
// negative or past the end. TStringStream clamps it; TCustomMemoryStream keeps it.
int64_t SeekTarget(int64_t Offset, TSeekOrigin Origin, int64_t Current, int64_t Size) {
  switch (Origin) {
    case soBeginning:
      return Offset;
    case soCurrent:
      return Current + Offset;
    case soEnd:
      return Size + Offset;
  }
  return Current;
}
}  // namespace

int64_t TStream::Size() {
  // The position is saved first because finding the size moves it to the end.
  const int64_t pos = Seek(0, soCurrent);
  const int64_t size = Seek(0, soEnd);
  Seek(pos, soBeginning);
  return size;
}

void TStream::SetSize(int64_t) {}

void TStream::ReadBuffer(void* Buffer, int32_t Count) {
  // A count of 0 never reaches Read. Read is called once, so a short read raises even if more
  // bytes would follow.
  if (Count != 0 && Read(Buffer, Count) != Count) throw EReadError(SReadError);
}

void TStream::WriteBuffer(const void* Buffer, int32_t Count) {
  if (Count != 0 && Write(Buffer, Count) != Count) throw EWriteError(SWriteError);
}

int64_t TStream::CopyFrom(TStream* Source, int64_t Count) {
  if (Count == 0) {
    Source->SetPosition(0);
    Count = Source->Size();
  }
  const int64_t total = Count;
  // No larger than the copy needs: 100000 bytes go as blocks of 61440 and 38560. If a later block
  // fails, the earlier ones are already written.
  std::vector<unsigned char> buf(static_cast<std::size_t>(std::min<int64_t>(Count, kCopyBlock)));
  while (Count > 0) {
    const int32_t n = static_cast<int32_t>(std::min<int64_t>(Count, kCopyBlock));
    Source->ReadBuffer(buf.data(), n);
    WriteBuffer(buf.data(), n);
    Count -= n;
  }
  return total;
}

int32_t TCustomMemoryStream::Read(void* Buffer, int32_t Count) {
  // Seek accepts positions outside the data, so both bounds are tested before memory is touched.
  if (Count <= 0 || position_ < 0 || position_ >= size_) return 0;
  const int64_t n = std::min<int64_t>(Count, size_ - position_);
  std::memcpy(Buffer, static_cast<const unsigned char*>(memory_) + position_,
              static_cast<std::size_t>(n));
  position_ += n;
  return static_cast<int32_t>(n);
}

int64_t TCustomMemoryStream::Seek(int64_t Offset, TSeekOrigin Origin) {
  position_ = SeekTarget(Offset, Origin, position_, size_);
  return position_;
}

void TCustomMemoryStream::SaveToStream(TStream* Stream) {
  // Writes the whole content from its start, whatever position_ is, and leaves position_ alone.
  if (size_ != 0) {
    const unsigned char* p = static_cast<const unsigned char*>(memory_);
    for (int64_t done = 0; done < size_;) {
      const int32_t n =
          static_cast<int32_t>(std::min<int64_t>(size_ - done, std::numeric_limits<int32_t>::max()));
      Stream->WriteBuffer(p + done, n);
      done += n;
    }
  }
}

void TMemoryStream::Reserve(int64_t NewCapacity) {
  // data_.size() is the capacity; the content length lives in the base class. With capacity 100, a
  // need of 101 grows it to 150 and a need of 400 to 400. Growing can move the block, so callers
  // must call SetPointer afterwards.
  if (NewCapacity <= static_cast<int64_t>(data_.size())) return;
  // Grow geometrically so that a run of small writes stays linear.
  const int64_t grown = std::max<int64_t>(NewCapacity, static_cast<int64_t>(data_.size()) * 3 / 2);
  try {
    data_.resize(static_cast<std::size_t>(grown));
  } catch (const std::bad_alloc&) {
    throw EOutOfMemory("Out of memory while expanding memory stream");
  } catch (const std::length_error&) {
    throw EOutOfMemory("Out of memory while expanding memory stream");
  }
}

int32_t TMemoryStream::Write(const void* Buffer, int32_t Count) {
  if (Count <= 0 || position_ < 0) return 0;
  // With Size 4, position 6 and Count 2, end is 8: bytes 4 and 5 become zero, then 6 and 7 are
  // written.
  const int64_t end = position_ + Count;
  if (end > Size()) {
    const int64_t old = Size();
    Reserve(end);
    // A write past the end leaves zeros in the gap, never bytes of an earlier, larger content.
    if (position_ > old) std::fill(data_.begin() + old, data_.begin() + position_, 0);
    SetPointer(data_.data(), end);
  }
  std::memcpy(data_.data() + position_, Buffer, static_cast<std::size_t>(Count));
  position_ = end;
  return Count;
}

void TMemoryStream::SetSize(int64_t NewSize) {
  if (NewSize < 0) NewSize = 0;
  const int64_t old = Size();
  Reserve(NewSize);
  // Shrinking keeps old bytes in data_. Going from 100 to 10 and then to 50 must clear bytes 10 to
  // 49, or the earlier content would reappear.
  if (NewSize > old) std::fill(data_.begin() + old, data_.begin() + NewSize, 0);
  SetPointer(data_.empty() ? nullptr : data_.data(), NewSize);
  if (position_ > NewSize) position_ = NewSize;
}

void TMemoryStream::Clear() {
  // Swapping with an empty vector releases the storage, which clear() need not do; the base
  // pointer must then be dropped too.
  std::vector<unsigned char>().swap(data_);
  SetPointer(nullptr, 0);
  position_ = 0;
}

void TMemoryStream::LoadFromStream(TStream* Stream) {
  Stream->SetPosition(0);
  const int64_t count = Stream->Size();
  // Sizing comes before Memory() is read because it may move the block. If the source runs short,
  // ReadBuffer raises after the old content has been overwritten.
  SetSize(count);
  unsigned char* p = static_cast<unsigned char*>(Memory());
  for (int64_t done = 0; done < count;) {
    const int32_t n =
        static_cast<int32_t>(std::min<int64_t>(count - done, std::numeric_limits<int32_t>::max()));
    Stream->ReadBuffer(p + done, n);
    done += n;
  }
  position_ = 0;
}

int32_t TStringStream::Read(void* Buffer, int32_t Count) {
  const int64_t size = static_cast<int64_t>(data_.size());
  if (Count <= 0 || position_ < 0 || position_ >= size) return 0;
  const int64_t n = std::min<int64_t>(Count, size - position_);
  std::memcpy(Buffer, data_.data() + position_, static_cast<std::size_t>(n));
  position_ += n;
  return static_cast<int32_t>(n);
}

int32_t TStringStream::Write(const void* Buffer, int32_t Count) {
  if (Count <= 0 || position_ < 0) return 0;
  const std::size_t at = static_cast<std::size_t>(position_);
  if (at > data_.size()) data_.resize(at, '\0');
  // Overwrites what lies under the write and appends the rest: at position 4 of "abcdef", 5 bytes
  // replace "ef" and the length becomes 9.
  data_.replace(at, std::min<std::size_t>(Count, data_.size() - at),
                static_cast<const char*>(Buffer), static_cast<std::size_t>(Count));
  position_ += Count;
  return Count;
}

int64_t TStringStream::Seek(int64_t Offset, TSeekOrigin Origin) {
  const int64_t size = static_cast<int64_t>(data_.size());
  // Clamping keeps the position within the string; ReadString depends on it, since substr throws
  // for a start past the end.
  position_ = std::clamp<int64_t>(SeekTarget(Offset, Origin, position_, size), 0, size);
  return position_;
}

void TStringStream::SetSize(int64_t NewSize) {
  // A negative size counts as 0, and growth appends NUL bytes.
  data_.resize(static_cast<std::size_t>(std::max<int64_t>(NewSize, 0)));
  if (position_ > NewSize) position_ = std::max<int64_t>(NewSize, 0);
}

AnsiString TStringStream::ReadString(int32_t Count) {
  const int64_t size = static_cast<int64_t>(data_.size());
  // A negative Count reads nothing, and one past the end is cut to the remaining bytes.
  const int64_t n = std::clamp<int64_t>(Count, 0, std::max<int64_t>(size - position_, 0));
  AnsiString out = data_.substr(static_cast<std::size_t>(position_), static_cast<std::size_t>(n));
  position_ += n;
  return out;
}

// Overwrites from the current position rather than inserting there.
void TStringStream::WriteString(const AnsiString& AString) {
  Write(AString.data(), static_cast<int32_t>(AString.size()));
}

}  // namespace zuv::rtl
