// Shell-link files built byte by byte from the public format, independently of the library's
// writer, and the fields at fixed header offsets, for the tests of the link reader, of the
// link functions and of the command line. Header only.
#pragma once

#ifndef _WIN32
#include <sys/wait.h>
#include <unistd.h>
#else
#include <gtest/gtest.h>

#include <cstdlib>

#include "support/childprocess.h"
#endif

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace zuv::test {

inline void LnkPut16(std::string& S, uint32_t V) {
  S += static_cast<char>(V & 0xFF);
  S += static_cast<char>((V >> 8) & 0xFF);
}
inline void LnkPut32(std::string& S, uint32_t V) {
  LnkPut16(S, V & 0xFFFF);
  LnkPut16(S, V >> 16);
}
inline uint32_t LnkGet32(const std::string& S, size_t Off) {
  uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<uint8_t>(S.at(Off + i));
  return v;
}
inline uint16_t LnkGet16(const std::string& S, size_t Off) {
  return static_cast<uint16_t>(static_cast<uint8_t>(S.at(Off)) |
                               (static_cast<uint8_t>(S.at(Off + 1)) << 8));
}
// ASCII text as UTF-16 little-endian bytes (tests that need other characters give units).
inline std::string LnkWide(const std::u16string& S) {
  std::string out;
  for (char16_t c : S) LnkPut16(out, c);
  return out;
}

// One link as the format lays it out.
struct HandLink {
  bool Unicode = true;         // the strings in UTF-16, else in ANSI bytes
  std::string LocalPath;       // the ANSI local base path; empty: no link information
  std::u16string LocalPathW;   // a UTF-16 local base path as well (link info header 0x24)
  std::string IDList;          // item list bytes with the terminator; empty: none
  std::u16string Description, RelativePath, WorkingDir, Arguments, IconLocation;
  uint32_t FileSize = 0;
  int32_t IconIndex = 0;
  uint32_t ShowCommand = 1;
  uint16_t HotKey = 0;
  std::vector<std::string> Extra;  // whole extra blocks
  bool Terminal = true;
};

inline std::string LnkString(const HandLink& L, const std::u16string& S) {
  std::string out;
  LnkPut16(out, static_cast<uint32_t>(S.size()));
  if (L.Unicode) return out + LnkWide(S);
  for (char16_t c : S) out += static_cast<char>(c);
  return out;
}

inline std::string BuildHandLink(const HandLink& L) {
  uint32_t flags = 0;
  std::string body;
  if (!L.IDList.empty()) {
    flags |= 0x1;
    LnkPut16(body, static_cast<uint32_t>(L.IDList.size()));
    body += L.IDList;
  }
  if (!L.LocalPath.empty()) {
    flags |= 0x2;
    const bool wide = !L.LocalPathW.empty();
    const uint32_t header = wide ? 0x24 : 0x1C;
    std::string volume;
    LnkPut32(volume, 0x10 + 5);
    LnkPut32(volume, 3);           // fixed drive
    LnkPut32(volume, 0x12345678);  // serial number
    LnkPut32(volume, 0x10);
    volume += std::string("DATA", 5);
    const uint32_t volumeOff = header;
    const uint32_t baseOff = volumeOff + static_cast<uint32_t>(volume.size());
    const uint32_t suffixOff = baseOff + static_cast<uint32_t>(L.LocalPath.size()) + 1;
    const uint32_t baseOffW = suffixOff + 1;
    const uint32_t suffixOffW = baseOffW + static_cast<uint32_t>(2 * L.LocalPathW.size()) + 2;
    std::string info;
    LnkPut32(info, 0);  // size, set below
    LnkPut32(info, header);
    LnkPut32(info, 1);
    LnkPut32(info, volumeOff);
    LnkPut32(info, baseOff);
    LnkPut32(info, 0);
    LnkPut32(info, suffixOff);
    if (wide) {
      LnkPut32(info, baseOffW);
      LnkPut32(info, suffixOffW);
    }
    info += volume + L.LocalPath + std::string(1, '\0') + std::string(1, '\0');
    if (wide) info += LnkWide(L.LocalPathW) + std::string(2, '\0') + std::string(2, '\0');
    const auto size = static_cast<uint32_t>(info.size());
    for (int i = 0; i < 4; ++i) info[i] = static_cast<char>(size >> (8 * i));
    body += info;
  }
  const std::pair<uint32_t, const std::u16string*> strings[] = {
      {0x4, &L.Description}, {0x8, &L.RelativePath}, {0x10, &L.WorkingDir},
      {0x20, &L.Arguments},  {0x40, &L.IconLocation}};
  for (const auto& [flag, s] : strings) {
    if (s->empty()) continue;
    flags |= flag;
    body += LnkString(L, *s);
  }
  if (L.Unicode) flags |= 0x80;
  for (const auto& e : L.Extra) body += e;
  if (L.Terminal) LnkPut32(body, 0);

  std::string link;
  LnkPut32(link, 0x4C);
  link += std::string("\x01\x14\x02\x00\x00\x00\x00\x00\xC0\x00\x00\x00\x00\x00\x00\x46", 16);
  LnkPut32(link, flags);
  LnkPut32(link, 0x20);              // archive
  link += std::string(24, '\x01');   // three times
  LnkPut32(link, L.FileSize);
  LnkPut32(link, static_cast<uint32_t>(L.IconIndex));
  LnkPut32(link, L.ShowCommand);
  LnkPut16(link, L.HotKey);
  link += std::string(10, '\0');
  return link + body;
}

// An item list for a drive path: the My Computer root, the drive ("C:\"), then one file-entry
// item per component with its 8.3-style primary name and its long name in a version 9
// extension block.
inline std::string DriveItemList(const std::string& Drive, const std::vector<std::u16string>& Names) {
  std::string list;
  std::string root("\x1F\x50", 2);
  root += std::string("\xE0\x4F\xD0\x20\xEA\x3A\x69\x10\xA2\xD8\x08\x00\x2B\x30\x30\x9D", 16);
  LnkPut16(list, static_cast<uint32_t>(root.size() + 2));
  list += root;
  std::string drive = "\x2F" + Drive + std::string(1, '\0');
  drive.resize(23, '\0');
  LnkPut16(list, static_cast<uint32_t>(drive.size() + 2));
  list += drive;
  for (size_t i = 0; i < Names.size(); ++i) {
    std::string item;
    item += static_cast<char>(i + 1 < Names.size() ? 0x31 : 0x32);
    item += '\0';
    LnkPut32(item, 0);  // size
    LnkPut32(item, 0);  // modification time
    LnkPut16(item, 0x20);
    item += "ITEM~" + std::to_string(i) + std::string(1, '\0');
    if ((item.size() + 2) % 2 != 0) item += '\0';
    std::string ext;
    LnkPut16(ext, 0);  // size, set below
    LnkPut16(ext, 9);
    LnkPut32(ext, 0xBEEF0004);
    ext.resize(0x2E, '\0');
    ext += LnkWide(Names[i]) + std::string(2, '\0');
    LnkPut16(ext, 0x14);  // offset of this block's version in the item
    ext[0] = static_cast<char>(ext.size() & 0xFF);
    ext[1] = static_cast<char>(ext.size() >> 8);
    item += ext;
    LnkPut16(list, static_cast<uint32_t>(item.size() + 2));
    list += item;
  }
  LnkPut16(list, 0);
  return list;
}

#ifndef _WIN32
// Runs Body in a child process that is killed after Seconds; true when it exited with 0.
inline bool RunsCleanlyInChild(const std::function<int()>& Body, unsigned Seconds = 20) {
  const pid_t pid = ::fork();
  if (pid < 0) return false;
  if (pid == 0) {
    ::alarm(Seconds);
    ::_exit(Body());
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}
#else
// Windows, which has no fork: runs the current test again in a child process (ChildProcess)
// that is killed after Seconds. The child goes through the test up to the same call, the
// calls before it doing nothing, and runs Body there; true when Body returned 0. The test
// must reach its calls the same way each time. The child ends with a code of its own, so one
// that crashed, hung or never reached the call counts as failed.
struct ChildCallCounter : ::testing::EmptyTestEventListener {
  int calls = 0;  // the calls of RunsCleanlyInChild in the running test so far
  void OnTestStart(const ::testing::TestInfo&) override { calls = 0; }
};
inline bool RunsCleanlyInChild(const std::function<int()>& Body, unsigned Seconds = 20) {
  constexpr int kClean = 0x5A;
  static const std::string kTag = "RunsCleanlyInChild:";
  static ChildCallCounter* const counter = [] {
    auto* c = new ChildCallCounter;  // owned by the listener list from here on
    ::testing::UnitTest::GetInstance()->listeners().Append(c);
    return c;
  }();
  const ::testing::TestInfo* current = ::testing::UnitTest::GetInstance()->current_test_info();
  const std::string call = std::to_string(++counter->calls);
  std::string arg;
  if (EnterChild(arg) && arg.rfind(kTag, 0) == 0) {
    if (arg.substr(kTag.size()) == call) std::_Exit(Body() == 0 ? kClean : 1);
    return true;  // an earlier call, run by a child of its own
  }
  if (current == nullptr) return false;
  ChildProcess child;
  if (!child.Start(std::string(current->test_suite_name()) + "." + current->name(), kTag + call)) {
    return false;
  }
  return child.Finish(static_cast<int>(Seconds) * 1000) == kClean;
}
#endif

}  // namespace zuv::test
