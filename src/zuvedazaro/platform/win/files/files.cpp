#include "zuvedazaro/platform/win/files/files.h"

#include <algorithm>
#include <limits>
#include <string>

#include "zuvedazaro/platform/win/files/files_host.h"

// What both hosts share: the 32-bit forms of the file pointer and the size, over the 64-bit
// ones of the host.
namespace zuv::win {

DWORD SetFilePointer(HANDLE hFile, LONG lDistanceToMove, LONG* lpDistanceToMoveHigh,
                     DWORD dwMoveMethod) {
  int64_t distance = lDistanceToMove;
  if (lpDistanceToMoveHigh != nullptr) {
    distance = static_cast<int64_t>(
        (static_cast<uint64_t>(static_cast<uint32_t>(*lpDistanceToMoveHigh)) << 32) |
        static_cast<uint32_t>(lDistanceToMove));
  }
  int64_t old = 0;
  int64_t pos = 0;
  if (!SetFilePointerEx(hFile, 0, &old, FILE_CURRENT) ||
      !SetFilePointerEx(hFile, distance, &pos, dwMoveMethod)) {
    return INVALID_SET_FILE_POINTER;
  }
  if (lpDistanceToMoveHigh != nullptr) {
    *lpDistanceToMoveHigh = static_cast<LONG>(static_cast<uint64_t>(pos) >> 32);
  } else if (pos > std::numeric_limits<uint32_t>::max() - 1) {
    // Without the high half the caller could not see this position: keep the old one.
    SetFilePointerEx(hFile, old, nullptr, FILE_BEGIN);
    SetLastError(ERROR_INVALID_PARAMETER);
    return INVALID_SET_FILE_POINTER;
  }
  SetLastError(ERROR_SUCCESS);
  return static_cast<DWORD>(pos);
}

DWORD GetFileSize(HANDLE hFile, DWORD* lpFileSizeHigh) {
  int64_t size = 0;
  if (!GetFileSizeEx(hFile, &size)) return INVALID_FILE_SIZE;
  if (lpFileSizeHigh != nullptr) *lpFileSizeHigh = static_cast<DWORD>(size >> 32);
  return static_cast<DWORD>(size);
}

DWORD FindLastRecordEnd(int64_t Size, std::string_view End, int64_t& Keep,
                        const PieceReader& ReadAt) {
  // Backwards through the last MiB in pieces, each overlapping the next by End's length less
  // one byte, so an End across two pieces is found.
  constexpr int64_t kLook = int64_t{1} << 20;
  constexpr int64_t kPiece = int64_t{1} << 16;
  const int64_t floor = std::max<int64_t>(0, Size - kLook);
  const int64_t overlap = static_cast<int64_t>(End.size()) - 1;
  std::string piece;
  Keep = -1;
  for (int64_t to = Size; to > floor && Keep < 0;) {
    const int64_t from = std::max(floor, to - kPiece);
    const int64_t upto = std::min(Size, to + overlap);
    piece.resize(static_cast<size_t>(upto - from));
    size_t got = 0;
    if (const DWORD code = ReadAt(from, piece.data(), piece.size(), got); code != ERROR_SUCCESS) {
      return code;
    }
    piece.resize(got);
    const size_t at = piece.rfind(End);
    if (at != std::string::npos) Keep = from + static_cast<int64_t>(at + End.size());
    to = from;
  }
  return ERROR_SUCCESS;
}

}  // namespace zuv::win
