// Tour section of Chinese text and conversions: pinyin initials, simplified and traditional
// forms and similarity on samples/text/chinese.txt (UTF-8), version comparison, and a few
// number, colour and duration conversions. Output is in the terminal's encoding.
#include <cstdio>
#include <string>

#include "common/chinese_cli.h"
#include "tour/tour.h"
#include "zuvedazaro/kelfunction.h"
#include "zuvedazaro/platform/locale/codepage.h"
#include "zuvedazaro/platform/rtl/classes.h"
#include "zuvedazaro/platform/rtl/floattext.h"
#include "zuvedazaro/platform/rtl/variant.h"

namespace {

namespace kf = zuv::kelfunction;
using zuv::cli::ToTerminal;

// The line of Text starting with Prefix, without the prefix, as UTF-16; empty when missing.
std::u16string LineAfter(const std::string& Text, const std::string& Prefix) {
  zuv::rtl::TStringList list;
  list.SetText(Text);
  for (int32_t i = 0; i < list.Count(); ++i) {
    const std::string line = list.Strings(i);
    // The match is case-sensitive and the first line that fits wins, so a second "Simplified: "
    // line further down has no effect.
    if (line.starts_with(Prefix)) {
      return zuv::locale::MultiByteToWide(zuv::locale::CP_UTF8, line.substr(Prefix.size()));
    }
  }
  // A line that holds the prefix and nothing after it gives an empty string too, so a caller
  // cannot tell a blank entry from a missing one.
  return {};
}

bool ChineseTour(zuv::cli::TourContext& Ctx) {
  std::string text;
  if (!zuv::cli::ReadSample(Ctx, "text/chinese.txt", text)) return false;
  auto& out = Ctx.Out;
  const std::u16string simplified = LineAfter(text, "Simplified: ");
  const std::u16string traditional = LineAfter(text, "Traditional: ");
  // Each line is the expected result for the conversion of the other, so the section cannot go on
  // with one of them alone.
  if (simplified.empty() || traditional.empty()) {
    out << "chinese.txt lacks its Simplified: and Traditional: lines\n";
    return false;
  }

  out << "pinyin initials of " << ToTerminal(simplified) << ": "
      << zuv::cli::PinyinInitials(simplified) << "\n";
  const std::u16string to_traditional = zuv::cli::ToTraditional(simplified);
  const std::u16string to_simplified = zuv::cli::ToSimplified(traditional);
  // The comparison is exact, unit by unit, and in both directions. Whoever edits one line of the
  // sample has to make the matching edit in the other, or the section fails.
  const bool mapped = to_traditional == traditional && to_simplified == simplified;
  out << "s2t: " << ToTerminal(to_traditional) << "\n"
      << "t2s: " << ToTerminal(to_simplified) << "\n"
      << "both match the sample's other line: " << (mapped ? "yes" : "NO") << "\n";
  char rate[32];
  std::snprintf(rate, sizeof rate, "%.6f", kf::SameCharRate(simplified, traditional));
  out << "similarity of the two lines: " << rate << "\n";

  zuv::rtl::TStringList versions;
  // LineAfter returns UTF-16 while the version functions take narrow strings, hence the way back
  // to UTF-8 before the split at blanks.
  kf::DivStrToList(
      zuv::locale::WideToMultiByte(zuv::locale::CP_UTF8, LineAfter(text, "Versions: ")), " ",
      &versions);
  // With any other number of items the comparison is left out, and the section does not fail for
  // it.
  if (versions.Count() == 2) {
    out << "compare-version " << versions.Strings(0) << " " << versions.Strings(1) << ": "
        << kf::CompareVersion(versions.Strings(0), versions.Strings(1)) << "\n";
  }

  // Hex2Color gives a colour value, not text, so it goes through ColorToHex to be printed as hex
  // digits again. The first call stands for 15 * 16 + 15 = 255.
  out << "HextoInt(\"ff\") = " << kf::HextoInt("ff")
      << ", Hex2Color(\"FF9933\") = " << kf::ColorToHex(kf::Hex2Color("FF9933"))
      << ", RGBNot of it = " << kf::ColorToHex(kf::RGBNot(kf::Hex2Color("FF9933"))) << "\n";
  // The inputs are picked to be telling: 3725 seconds are 1 * 3600 + 2 * 60 + 5, and 2.5 is a tie,
  // which rounds to 2 under half-to-even and to 3 under half-up. 3.25 has an exact binary form, so
  // no stray digits can come from the conversion.
  out << "FormatSecond(3725) = " << kf::FormatSecond(3725)
      << ", RoundToStr(2.5) = " << kf::RoundToStr(2.5)
      << ", StrToFloatDefEx(\"3.25\") = " << zuv::rtl::FloatToStr(kf::StrToFloatDefEx("3.25", 0))
      << ", MonthAbbr(5) = " << kf::MonthAbbr(5) << "\n";
  out << "MyFormat: "
      << kf::MyFormat("name=%v and id=%d",
                      {zuv::rtl::Variant(zuv::rtl::AnsiString("O'Neil")), zuv::rtl::Variant(7)})
      << "\n";
  // Only the two conversions decide the result. The similarity, the versions and the number,
  // colour and duration lines are printed without being checked.
  return mapped;
}

}  // namespace

ZUV_TOUR_SECTION(25, "Chinese text and conversions", ChineseTour);
