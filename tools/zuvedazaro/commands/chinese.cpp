// zuvedazaro pinyin TEXT / s2t TEXT / t2s TEXT / similarity A B / compare-version V1 V2: the
// Chinese text and version helpers. A text of "-" is read from standard input (one final line
// break dropped); texts are in the terminal's encoding.
#include <cstdio>
#include <iostream>
#include <string>

#include "common/chinese_cli.h"
#include "common/stdio.h"
#include "commands/commands.h"
#include "zuvedazaro/platform/locale/codepage.h"
#include "zuvedazaro/platform/locale/lcid.h"
#include "zuvedazaro/platform/locale/lcmap.h"
#include "zuvedazaro/text/chinese.h"
#include "zuvedazaro/text/conversions.h"

namespace zuv::cli {

namespace loc = zuv::locale;
namespace kf = zuv::kelfunction;

std::string PinyinInitials(std::u16string_view Text) {
  return kf::GetPYStr(loc::WideToMultiByte(936, Text));
}

namespace {

// Puts the process in UTF-8 and a Chinese user locale for one mapping, and back.
class ChineseScope {
 public:
  ChineseScope() : acp_(loc::GetACP()), lcid_(loc::GetUserDefaultLCID()) {
    loc::SetACP(loc::CP_UTF8);
    // Under UTF-8 only a Chinese user locale maps; 2052 is zh-CN (any Chinese one maps alike).
    if (!loc::ChineseMappingActive(loc::LOCALE_USER_DEFAULT)) loc::SetUserDefaultLCID(2052);
  }
  ~ChineseScope() {
    loc::SetACP(acp_);
    loc::SetUserDefaultLCID(lcid_);
  }
  ChineseScope(const ChineseScope&) = delete;
  ChineseScope& operator=(const ChineseScope&) = delete;

 private:
  uint32_t acp_;
  uint32_t lcid_;
};

std::u16string Map(std::u16string_view Text, bool ToTraditional) {
  ChineseScope scope;
  const std::string utf8 = loc::WideToMultiByte(loc::CP_UTF8, Text);
  return loc::MultiByteToWide(loc::CP_UTF8, ToTraditional ? kf::Simplified2Traditional(utf8)
                                                          : kf::Traditional2Simplified(utf8));
}

}  // namespace

std::u16string ToTraditional(std::u16string_view Text) { return Map(Text, true); }
std::u16string ToSimplified(std::u16string_view Text) { return Map(Text, false); }

namespace {

// The text of an argument: the argument itself, or standard input for "-". False, with Error,
// when standard input cannot be read.
bool TextOf(std::string_view Arg, std::string& Text, std::string& Error) {
  if (Arg != "-") {
    Text.assign(Arg);
    return true;
  }
  if (!ReadStandardInput(Text, Error)) return false;
  if (Text.ends_with("\r\n")) {
    Text.resize(Text.size() - 2);
  } else if (Text.ends_with('\n')) {
    Text.pop_back();
  }
  return true;
}

// Runs Job on the one text argument and prints its result as a line.
int OneText(const char* Name, const std::vector<std::string_view>& Args,
            std::string (*Job)(const std::string& Terminal)) {
  if (Args.size() != 1) return UsageError(std::string(Name) + " takes one TEXT (- for stdin)");
  std::string text, error;
  if (!TextOf(Args[0], text, error)) return CommandFailed(Name, error);
  std::cout << Job(text) << "\n";
  return kExitOk;
}

int PinyinCmd(const std::vector<std::string_view>& Args) {
  return OneText("pinyin", Args,
                 [](const std::string& T) { return PinyinInitials(FromTerminal(T)); });
}

int S2tCmd(const std::vector<std::string_view>& Args) {
  return OneText("s2t", Args,
                 [](const std::string& T) { return ToTerminal(ToTraditional(FromTerminal(T))); });
}

int T2sCmd(const std::vector<std::string_view>& Args) {
  return OneText("t2s", Args,
                 [](const std::string& T) { return ToTerminal(ToSimplified(FromTerminal(T))); });
}

int SimilarityCmd(const std::vector<std::string_view>& Args) {
  if (Args.size() != 2) return UsageError("similarity takes two texts A and B");
  if (Args[0] == "-" && Args[1] == "-") {
    return UsageError("similarity reads at most one text from standard input");
  }
  std::string a, b, error;
  if (!TextOf(Args[0], a, error) || !TextOf(Args[1], b, error)) {
    return CommandFailed("similarity", error);
  }
  char line[32];
  std::snprintf(line, sizeof line, "%.6f", kf::SameCharRate(FromTerminal(a), FromTerminal(b)));
  std::cout << line << "\n";
  return kExitOk;
}

int CompareVersionCmd(const std::vector<std::string_view>& Args) {
  if (Args.size() != 2) return UsageError("compare-version takes two versions V1 and V2");
  if (Args[0] == "-" && Args[1] == "-") {
    return UsageError("compare-version reads at most one version from standard input");
  }
  std::string a, b, error;
  if (!TextOf(Args[0], a, error) || !TextOf(Args[1], b, error)) {
    return CommandFailed("compare-version", error);
  }
  std::cout << kf::CompareVersion(a, b) << "\n";
  return kExitOk;
}

ZUV_COMMAND("pinyin", "pinyin TEXT        pinyin initials of Chinese text (- for stdin)",
            PinyinCmd);
ZUV_COMMAND("s2t", "s2t TEXT           simplified Chinese to traditional (- for stdin)", S2tCmd);
ZUV_COMMAND("t2s", "t2s TEXT           traditional Chinese to simplified (- for stdin)", T2sCmd);
ZUV_COMMAND("similarity",
            "similarity A B     share of common characters of two texts, 0 to 1 (- for stdin)",
            SimilarityCmd);
ZUV_COMMAND("compare-version",
            "compare-version V1 V2  -1, 0 or 1 as dotted version V1 is older, equal, newer",
            CompareVersionCmd);

}  // namespace

}  // namespace zuv::cli
