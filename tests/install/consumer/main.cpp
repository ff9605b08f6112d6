/*
 * Splits a text of two CRLF-ended lines and exits 0 only if exactly two come back.
 */
#include <zuvedazaro/platform/rtl/strings.h>

#include <iostream>

int main() {
  const auto lines = zuv::rtl::TextToLines("installed\r\npackage\r\n");
  std::cout << lines.size() << " " << zuv::rtl::UpperCase(lines[0]) << "\n";
  return lines.size() == 2 ? 0 : 1;
}
