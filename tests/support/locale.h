// Runs a test under a chosen ANSI code page and user default locale, and restores both (and
// the process-wide format settings) afterwards, so tests of locale-dependent text never leak
// their settings into the next test.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>

#include "zuvedazaro/platform/locale/codepage.h"
#include "zuvedazaro/platform/locale/lcid.h"
#include "zuvedazaro/platform/rtl/format.h"

namespace zuv::test {

class ScopedLocale {
 public:
  // CodePage 0 or Lcid 0 keeps the current value.
  ScopedLocale(uint32_t CodePage, uint32_t Lcid)
      : acp_(locale::GetACP()),
        lcid_(locale::GetUserDefaultLCID()),
        settings_(rtl::FormatSettings()) {
    if (CodePage != 0) {
      EXPECT_TRUE(locale::SetACP(CodePage)) << CodePage;
    }
    if (Lcid != 0) {
      EXPECT_TRUE(locale::SetUserDefaultLCID(Lcid)) << Lcid;
    }
  }
  ~ScopedLocale() {
    locale::SetACP(acp_);
    locale::SetUserDefaultLCID(lcid_);
    rtl::SetFormatSettings(settings_);
  }
  ScopedLocale(const ScopedLocale&) = delete;
  ScopedLocale& operator=(const ScopedLocale&) = delete;

 private:
  uint32_t acp_;
  uint32_t lcid_;
  rtl::TFormatSettings settings_;
};

}  // namespace zuv::test
