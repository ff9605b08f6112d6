// Shared by the resource tests: the PE fixtures (tests/fixtures/pe, made by make.sh there),
// copies of them in a temporary drive, section bytes, and pefile run on a result.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "support/hostfiles.h"
#ifndef _WIN32
#include "support/hostprogram.h"
#endif
#include "support/tempdrive.h"
#include "zuvedazaro/platform/win/resources/pe.h"

namespace zuv::test {

inline const char* const kPeFixtures[] = {"app32.exe", "app64.exe"};

inline std::string PeFixture(const std::string& Name) {
  return ReadHostFile(std::string(ZUV_FIXTURES_DIR) + "/pe/" + Name);
}

// The raw bytes of every section by name.
inline std::map<std::string, std::string> SectionBytes(const std::string& Image) {
  std::map<std::string, std::string> out;
  win::PeImage pe;
  win::DWORD err = 0;
  if (!win::ParsePe(Image, pe, err)) return out;
  for (const auto& s : pe.Sections) out[s.Name] = Image.substr(s.PointerToRawData, s.VirtualSize);
  return out;
}

#ifndef _WIN32
// pefile's view of a file: "warnings=N checksum=ok|bad|unset resources=N", where N counts the
// warnings (without the zero-byte heuristic, which every tiny image draws) and the resource
// entries at the language level.
inline std::string PefileSummary(const std::string& HostPath) {
  const std::string script =
      "import sys, pefile\n"
      "pe = pefile.PE(sys.argv[1])\n"
      "w = [x for x in pe.get_warnings() if not x.startswith('Byte 0x00 makes up')]\n"
      "cs = 'unset' if pe.OPTIONAL_HEADER.CheckSum == 0 else "
      "('ok' if pe.verify_checksum() else 'bad')\n"
      "n = 0\n"
      "if hasattr(pe, 'DIRECTORY_ENTRY_RESOURCE'):\n"
      "  for t in pe.DIRECTORY_ENTRY_RESOURCE.entries:\n"
      "    for nm in t.directory.entries:\n"
      "      n += len(nm.directory.entries)\n"
      "else:\n"
      "  n = -1\n"
      "print('warnings=%d checksum=%s resources=%d' % (len(w), cs, n))\n"
      "for x in w: print(x)\n";
  WriteHostFile(HostPath + ".py", script);
  return RunHost("/usr/bin/python3 " + ShellQuote(HostPath + ".py") + " " + ShellQuote(HostPath),
                 true)
      .out;
}
#endif

}  // namespace zuv::test
