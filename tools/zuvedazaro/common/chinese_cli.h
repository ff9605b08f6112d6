// Chinese text on the command line: text comes from and goes to the terminal in its encoding
// (the character set of LC_ALL, LC_CTYPE or LANG), and the jobs of the pinyin, s2t, t2s and
// similarity sub-commands work on it whatever the library's ANSI code page is. The tour uses
// the same functions.
#pragma once

#include <string>
#include <string_view>

#include "common/terminal.h"

namespace zuv::cli {

// GetPYStr of Text in GB2312 (code page 936): ASCII kept, level-1 characters replaced by their
// initials, other characters dropped (those GB2312 lacks show as '?').
std::string PinyinInitials(std::u16string_view Text);
// Text through Simplified2Traditional / Traditional2Simplified, under a Chinese user locale
// (zh-CN when the user's is not Chinese) and UTF-8, so that every character can map. The
// process's code page and locale are restored afterwards.
std::u16string ToTraditional(std::u16string_view Text);
std::u16string ToSimplified(std::u16string_view Text);

}  // namespace zuv::cli
