// Text as the terminal sends and shows it: bytes in the terminal's encoding
// (locale::TerminalCodePage), whatever the library's ANSI code page is.
#pragma once

#include <string>
#include <string_view>

namespace zuv::cli {

// The terminal's bytes as UTF-16, and back; what the terminal's encoding cannot hold is
// written as '?'.
std::u16string FromTerminal(std::string_view Bytes);
std::string ToTerminal(std::u16string_view Text);

}  // namespace zuv::cli
