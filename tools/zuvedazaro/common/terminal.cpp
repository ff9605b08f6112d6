/*
 * Converts text between the terminal's encoding and UTF-16, asking for the terminal's code page on
 * each call.
 */
#include "common/terminal.h"

#include "zuvedazaro/platform/locale/codepage.h"

namespace zuv::cli {

std::u16string FromTerminal(std::string_view Bytes) {
  return locale::MultiByteToWide(locale::TerminalCodePage(), Bytes);
}

std::string ToTerminal(std::u16string_view Text) {
  return locale::WideToMultiByte(locale::TerminalCodePage(), Text);
}

}  // namespace zuv::cli
