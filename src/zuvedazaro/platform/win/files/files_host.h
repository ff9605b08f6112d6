// What the hosts' file code shares, for the platform's own sources only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string_view>

#include "zuvedazaro/platform/win/kernel/errors.h"

namespace zuv::win {

// Reads up to Count bytes at offset At into Buffer, setting Got: ERROR_SUCCESS or the error.
using PieceReader = std::function<DWORD(int64_t At, char* Buffer, size_t Count, size_t& Got)>;

// Finds where the last whole record of a file of Size bytes ends: Keep is the length up to
// and including the last End within the last MiB, or -1 when there is none. The file is read
// backwards in pieces that overlap by End's length less one byte, so an End across two pieces
// is found. ERROR_SUCCESS or the reader's error.
DWORD FindLastRecordEnd(int64_t Size, std::string_view End, int64_t& Keep,
                        const PieceReader& ReadAt);

}  // namespace zuv::win
