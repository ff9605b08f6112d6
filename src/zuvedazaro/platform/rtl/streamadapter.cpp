/*
 * Passes 64-bit reads and writes on to a TStream whose calls take 32-bit counts, in pieces, until
 * the request is met or a call moves nothing. With a null stream no bytes move.
 */
#include "zuvedazaro/platform/rtl/streamadapter.h"

#include <algorithm>
#include <string>

namespace zuv::rtl {

TStreamAdapter::~TStreamAdapter() {
  if (ownership_ == soOwned) delete stream_;
}

int64_t TStreamAdapter::Read(void* Buffer, int64_t Count) {
  if (!stream_ || Count <= 0) return 0;
  int64_t done = 0;
  auto* out = static_cast<char*>(Buffer);
  while (done < Count) {
    // The cap keeps each piece within int32_t: a request of 3 GiB goes out as three pieces of 1
    // GiB.
    const int32_t piece = static_cast<int32_t>(std::min<int64_t>(Count - done, 1 << 30));
    const int32_t got = stream_->Read(out + done, piece);
    if (got <= 0) break;
    done += got;
  }
  return done;
}

int64_t TStreamAdapter::Write(const void* Buffer, int64_t Count) {
  if (!stream_ || Count <= 0) return 0;
  int64_t done = 0;
  const auto* in = static_cast<const char*>(Buffer);
  while (done < Count) {
    const int32_t piece = static_cast<int32_t>(std::min<int64_t>(Count - done, 1 << 30));
    const int32_t put = stream_->Write(in + done, piece);
    if (put <= 0) break;
    done += put;
  }
  return done;
}

std::string TStreamAdapter::ReadRest() {
  std::string out;
  if (!stream_) return out;
  int64_t hint = 0;
  // The size only serves to reserve memory, so a stream that raises when asked for it is still
  // read to its end.
  try {
    hint = stream_->Size() - stream_->Position();
  } catch (...) {
    hint = 0;
  }
  if (hint > 0 && hint < (int64_t{1} << 31)) out.reserve(static_cast<size_t>(hint));
  char buf[65536];
  for (;;) {
    const int32_t got = stream_->Read(buf, sizeof buf);
    if (got <= 0) break;
    out.append(buf, static_cast<size_t>(got));
  }
  return out;
}

}  // namespace zuv::rtl
