// Tour section of the text units: counts, splitting, wildcard matching and scrambling on the
// sample text samples/text/notes.txt.
#include <string>

#include "tour/tour.h"
#include "zuvedazaro/kelfunction.h"
#include "zuvedazaro/platform/rtl/classes.h"

namespace {

namespace kf = zuv::kelfunction;

// The line of Text starting with Prefix, without the prefix; empty when there is none.
std::string LineAfter(const std::string& Text, const std::string& Prefix) {
  // The first matching line wins. Prefix carries its own trailing blank, so with "Files: " a line
  // "Files: a.txt;b.txt" gives "a.txt;b.txt"; a line that is just the prefix gives an empty
  // string, the same as no match.
  zuv::rtl::TStringList list;
  list.SetText(Text);
  for (int32_t i = 0; i < list.Count(); ++i) {
    const std::string line = list.Strings(i);
    if (line.starts_with(Prefix)) return line.substr(Prefix.size());
  }
  return {};
}

// Apart from an exception, only an unreadable sample or a failed round trip makes the section
// fail; the counts, splits and matches are printed for the reader to compare.
bool TextTour(zuv::cli::TourContext& Ctx) {
  std::string text;
  if (!zuv::cli::ReadSample(Ctx, "text/notes.txt", text)) return false;
  auto& out = Ctx.Out;

  out << "notes.txt: " << kf::LinesCount(text) << " lines, " << kf::WordCount(text)
      << " words; \"the\" " << kf::SubCount("the", text) << " times, last at byte "
      << kf::LastPos("the", text) << "\n";
  out << "third word: " << kf::GetWordIndexOf(text, 3) << "\n";

  const std::string colours = LineAfter(text, "Colours: ");
  zuv::rtl::TStringList items;
  kf::DivStrToList(colours, ",", &items);
  out << "colours split at \",\" (" << items.Count() << "):";
  for (int32_t i = 0; i < items.Count(); ++i) out << " [" << items.Strings(i) << "]";
  out << "; index of \"GREEN\": " << kf::IndexOfSepStr("GREEN", colours, ",") << "\n";

  const std::string files = LineAfter(text, "Files: ");
  zuv::rtl::TStringList names;
  kf::DivStrToList(files, ";", &names);
  // Each name is matched twice, with case sensitivity off and then on; a name such as A.TXT is
  // where the two answers can differ.
  for (int32_t i = 0; i < names.Count(); ++i) {
    const std::string name = names.Strings(i);
    out << "  " << name
        << " matches \"*.txt\": " << (kf::InWildcardStr(name, "*.txt", false) ? "yes" : "no")
        << " (case-sensitive: " << (kf::InWildcardStr(name, "*.txt", true) ? "yes" : "no") << ")\n";
  }

  const std::string serial = LineAfter(text, "Serial ");
  const std::string scrambled = kf::SimpleEncryptStr(serial);
  const std::string xored = kf::XorString(serial, "key");
  // Both transforms must undo themselves when applied again, the XOR with the same key: a byte
  // 0x41 under 'k' (0x6B) becomes 0x2A, and 0x2A ^ 0x6B is 0x41 again.
  const bool round_trip =
      kf::SimpleEncryptStr(scrambled) == serial && kf::XorString(xored, "key") == serial;
  out << "scrambled \"" << serial << "\" -> \"" << scrambled << "\", round trip "
      << (round_trip ? "ok" : "FAILED") << "\n";
  return round_trip;
}

}  // namespace

ZUV_TOUR_SECTION(20, "Text: tokens, matching, scrambling", TextTour);
