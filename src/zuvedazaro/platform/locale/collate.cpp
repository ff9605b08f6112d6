#include "zuvedazaro/platform/locale/collate.h"

#include <unicode/ucol.h>

#include <array>
#include <mutex>
#include <string>
#include <vector>

#include "zuvedazaro/platform/locale/codepage.h"
#include "zuvedazaro/platform/locale/lcid.h"
#include "zuvedazaro/platform/rtl/threadslot.h"
#include "zuvedazaro/platform/rtl/types.h"

namespace zuv::locale {
namespace {

constexpr uint32_t kKnownFlags = NORM_IGNORECASE | NORM_IGNORENONSPACE;

struct CollatorEntry {
  uint32_t lcid;
  uint32_t flags;
  const UCollator* collator;  // null when ICU could not open one
};

UCollator* OpenCollator(uint32_t Lcid, uint32_t Flags) {
  UErrorCode status = U_ZERO_ERROR;
  UCollator* c = ucol_open(IcuLocaleName(Lcid).c_str(), &status);
  if (U_FAILURE(status) || c == nullptr) return nullptr;
  UColAttributeValue strength = UCOL_TERTIARY;
  if (Flags & NORM_IGNORENONSPACE) {
    strength = UCOL_PRIMARY;
    // Case still counts unless it is ignored too.
    if (!(Flags & NORM_IGNORECASE)) ucol_setAttribute(c, UCOL_CASE_LEVEL, UCOL_ON, &status);
  } else if (Flags & NORM_IGNORECASE) {
    strength = UCOL_SECONDARY;
  }
  ucol_setAttribute(c, UCOL_STRENGTH, strength, &status);
  // Precomposed and decomposed accents compare equal, as the platform's comparison does.
  ucol_setAttribute(c, UCOL_NORMALIZATION_MODE, UCOL_ON, &status);
  if (U_FAILURE(status)) {
    ucol_close(c);
    return nullptr;
  }
  return c;
}

// Collators live until the process ends; comparing through a const collator is thread-safe
// in ICU, so one instance serves every thread.
const UCollator* SharedCollator(uint32_t Lcid, uint32_t Flags) {
  // Never destroyed: per-thread caches and late static destructors may still compare.
  static std::mutex& lock = *new std::mutex;
  static std::vector<CollatorEntry>& all = *new std::vector<CollatorEntry>;
  std::lock_guard guard(lock);
  for (const CollatorEntry& e : all) {
    if (e.lcid == Lcid && e.flags == Flags) return e.collator;
  }
  const UCollator* c = OpenCollator(Lcid, Flags);
  all.push_back(CollatorEntry{Lcid, Flags, c});
  return c;
}

// A small per-thread cache in front of the shared one keeps the hot path free of locks.
const UCollator* Collator(uint32_t Lcid, uint32_t Flags) {
  thread_local std::array<CollatorEntry, 4> recent{};
  thread_local size_t next = 0;
  for (const CollatorEntry& e : recent) {
    if (e.lcid == Lcid && e.flags == Flags && e.collator != nullptr) return e.collator;
  }
  const UCollator* c = SharedCollator(Lcid, Flags);
  if (c != nullptr) {
    recent[next] = CollatorEntry{Lcid, Flags, c};
    next = (next + 1) % recent.size();
  }
  return c;
}

int32_t ToCstr(UCollationResult r) noexcept {
  return r == UCOL_LESS ? CSTR_LESS_THAN : r == UCOL_EQUAL ? CSTR_EQUAL : CSTR_GREATER_THAN;
}

bool IsAscii(std::string_view S) noexcept {
  for (char ch : S) {
    if (static_cast<unsigned char>(ch) >= 0x80) return false;
  }
  return true;
}

}  // namespace

int32_t CompareStringW(uint32_t Locale, uint32_t Flags, std::u16string_view S1,
                       std::u16string_view S2) {
  if (Flags & ~kKnownFlags) return 0;
  const UCollator* c = Collator(ResolveLcid(Locale), Flags);
  if (c == nullptr) return 0;
  if (S1 == S2) return CSTR_EQUAL;
  return ToCstr(ucol_strcoll(c, S1.data(), static_cast<int32_t>(S1.size()), S2.data(),
                             static_cast<int32_t>(S2.size())));
}

int32_t CompareStringA(uint32_t Locale, uint32_t Flags, std::string_view S1, std::string_view S2) {
  if (Flags & ~kKnownFlags) return 0;
  const UCollator* c = Collator(ResolveLcid(Locale), Flags);
  if (c == nullptr) return 0;
  // Equal bytes always collate equal: the common hit of a lookup needs no collator.
  if (S1 == S2) return CSTR_EQUAL;
  uint32_t acp = GetACP();
  // ASCII is valid UTF-8, so ICU can read such text in place without a conversion.
  if (acp == CP_UTF8 || (IsAsciiCompatible(acp) && IsAscii(S1) && IsAscii(S2))) {
    UErrorCode status = U_ZERO_ERROR;
    UCollationResult r = ucol_strcollUTF8(c, S1.data(), static_cast<int32_t>(S1.size()), S2.data(),
                                          static_cast<int32_t>(S2.size()), &status);
    return U_SUCCESS(status) ? ToCstr(r) : 0;
  }
  // Reused buffers: sorted string lists compare on every lookup.
  struct Buffers {
    rtl::WideString w1, w2;
  };
  static rtl::ThreadOwned<Buffers>& buffers = *new rtl::ThreadOwned<Buffers>;
  auto& [w1, w2] = buffers.Get();
  MultiByteToWide(acp, S1, w1);
  MultiByteToWide(acp, S2, w2);
  return ToCstr(ucol_strcoll(c, w1.data(), static_cast<int32_t>(w1.size()), w2.data(),
                             static_cast<int32_t>(w2.size())));
}

}  // namespace zuv::locale
