// The process's ANSI code page (ACP) and conversion of byte strings between a Windows code
// page and UTF-16 through ICU converters. The ACP comes from ZUV_ACP, else from the host: on
// Linux the character set of LC_ALL / LC_CTYPE / LANG, on Windows the system's ANSI code page.
// It can be changed at run time. The conversions are ICU's on both systems.
#pragma once

#include <cstdint>
#include <string_view>

#include "zuvedazaro/platform/rtl/types.h"

namespace zuv::locale {

inline constexpr uint32_t CP_ACP = 0;
inline constexpr uint32_t CP_UTF8 = 65001;

// The current ANSI code page (never 0). Thread-safe.
uint32_t GetACP() noexcept;
// Sets the ANSI code page for the whole process; 0 reads it again from the environment.
// Returns false (and changes nothing) when no converter exists for CodePage.
bool SetACP(uint32_t CodePage);
// The code page the environment asks for: ZUV_ACP when it names a usable code page, else on
// Linux the character set of the first set one of LC_ALL, LC_CTYPE, LANG (1252 without any
// setting), on Windows the system's ANSI code page (GetACP).
uint32_t AcpFromEnvironment();
// The encoding of the text a terminal sends and shows. Linux: the character set of the first
// set one of LC_ALL, LC_CTYPE, LANG, but UTF-8 (65001) when none is set or it is "C" or
// "POSIX", which name no character set of their own (terminals send UTF-8 there). Windows: the
// console's output code page (GetConsoleOutputCP), or the OEM code page without a console.
uint32_t TerminalCodePage();
// The encoding of a program's command-line arguments as main() receives them. Linux: the
// terminal's (TerminalCodePage). Windows: the system's ANSI code page (GetACP), in which the
// run time hands out the arguments, whatever ZUV_ACP says.
uint32_t ArgumentCodePage();
// The code page of a POSIX locale name's character set ("zh_CN.GBK" gives 936, "en_US.UTF-8"
// 65001); without a character set, the ANSI code page of its language. "C", "POSIX" and the
// empty name give 1252.
uint32_t CodePageOfPosixLocale(std::string_view Name);

// True when ICU has a converter for the Windows code page (CP_ACP counts as the ACP).
bool IsValidCodePage(uint32_t CodePage);
// True when every byte below 0x80 is the ASCII character in CodePage (all code pages this
// layer converts except UTF-16), so ASCII text needs no conversion.
bool IsAsciiCompatible(uint32_t CodePage) noexcept;

// Bytes in CodePage (CP_ACP: the current ACP) to UTF-16. Invalid or unmapped bytes become
// U+FFFD. Raises rtl::EConvertError when CodePage has no converter.
rtl::WideString MultiByteToWide(uint32_t CodePage, std::string_view Bytes);
// UTF-16 to bytes in CodePage; characters the code page lacks become '?' (unpaired surrogates
// too). Raises rtl::EConvertError when CodePage has no converter.
rtl::AnsiString WideToMultiByte(uint32_t CodePage, std::u16string_view Text);
// Appending forms for callers that reuse a buffer on hot paths: Out is cleared first.
void MultiByteToWide(uint32_t CodePage, std::string_view Bytes, rtl::WideString& Out);
void WideToMultiByte(uint32_t CodePage, std::u16string_view Text, rtl::AnsiString& Out);

}  // namespace zuv::locale
