// CompressStr by pixel width on a canvas.
#include <gtest/gtest.h>

#include <memory>

#include "zuvedazaro/platform/locale/codepage.h"
#include "zuvedazaro/text/chinese.h"

namespace zuv::kelfunction {
namespace {

class CompressOnCanvas : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_acp_ = locale::GetACP();
    locale::SetACP(1252);
    bmp_.SetSize(10, 10);
    canvas_ = bmp_.Canvas();
    canvas_->Font()->SetName("DejaVu Sans");
  }
  void TearDown() override { locale::SetACP(saved_acp_); }
  int32_t Width(std::u16string_view S) {
    return canvas_->TextWidth(locale::WideToMultiByte(1252, S));
  }
  uint32_t saved_acp_ = 1252;
  vcl::TBitmap bmp_;
  vcl::TCanvas* canvas_ = nullptr;
};

TEST_F(CompressOnCanvas, TextThatFitsIsKept) {
  const std::u16string s = u"Report 2024";
  EXPECT_EQ(CompressStr(s, Width(s), canvas_, u"..."), s);
  EXPECT_EQ(CompressStr(u"", 0, canvas_, u"..."), u"");
}

TEST_F(CompressOnCanvas, TheLongestPrefixThatFitsWithTheSuffix) {
  const std::u16string s = u"A rather long file name.txt";
  for (const int32_t max : {Width(u"A r..."), Width(u"A rather...") + 2, Width(s) - 1}) {
    const std::u16string r = CompressStr(s, max, canvas_, u"...");
    ASSERT_GE(r.size(), 3u) << max;
    ASSERT_EQ(r.substr(r.size() - 3), u"...") << max;
    const size_t kept = r.size() - 3;
    EXPECT_EQ(r.substr(0, kept), s.substr(0, kept));
    EXPECT_LE(Width(r), max);
    EXPECT_GT(Width(s.substr(0, kept + 1) + u"..."), max);  // one more unit would not fit
  }
}

TEST_F(CompressOnCanvas, NotEvenOneCharacterWithTheSuffixGivesEmpty) {
  EXPECT_EQ(CompressStr(u"Wide", Width(u"W...") - 1, canvas_, u"..."), u"");
}

TEST_F(CompressOnCanvas, NeverCutsInsideASurrogatePair) {
  // U+1F600 is one character of two code units (one '?' in code page 1252).
  const std::u16string s = u"ab\U0001F600cd";
  const int32_t max = Width(u"ab?...") - 1;  // "ab" + the whole pair + suffix no longer fits
  const std::u16string r = CompressStr(s, max, canvas_, u"...");
  EXPECT_EQ(r, u"ab...");
  for (char16_t c : r) EXPECT_FALSE(c >= 0xD800 && c < 0xE000);
  // A pair at the very start that does not fit leaves nothing, not half of it.
  EXPECT_EQ(CompressStr(u"\U0001F600xyz", Width(u"?...") - 1, canvas_, u"..."), u"");
}

}  // namespace
}  // namespace zuv::kelfunction
