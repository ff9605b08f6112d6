/*
 * Turns icon data into cursor data and back by overwriting a few header bytes in place, and reads
 * hot spots from a file or a live handle. The file conversions share PatchType, which patches a
 * copy in memory and writes the target last, so a failed load leaves the target untouched.
 */
#include "zuvedazaro/media/cursors.h"

#include <cstdint>

#include "zuvedazaro/platform/win/gdi/icons.h"

namespace zuv::kelfunction {

namespace {

void WriteU8At(rtl::TStream& S, int64_t Offset, uint8_t V) {
  S.SetPosition(Offset);
  S.WriteBuffer(&V, 1);
}

void WriteU16At(rtl::TStream& S, int64_t Offset, uint16_t V) {
  // The low byte goes first whatever the host's byte order: 300 (0x012C) is stored as 2C 01.
  const uint8_t b[2] = {static_cast<uint8_t>(V & 0xFF), static_cast<uint8_t>(V >> 8)};
  S.SetPosition(Offset);
  S.WriteBuffer(b, 2);
}

// Loads Source, writes the low type byte Type at offset 2 and saves the result as Target.
void PatchType(const AnsiString& Source, const AnsiString& Target, uint8_t Type,
               const TPoint* HotSpot) {
  rtl::TMemoryStream data;
  data.LoadFromFile(Source);
  if (HotSpot) {
    Ico2Cur(&data, *HotSpot);
  } else {
    WriteU8At(data, 2, Type);
  }
  data.SaveToFile(Target);
}

}  // namespace

void Ico2Cur(rtl::TStream* Stream, const TPoint& HotSpot) {
  WriteU8At(*Stream, 2, 2);
  // Going through uint32_t makes a negative coordinate wrap: -1 is stored as FF FF and reads back
  // as 65535.
  WriteU16At(*Stream, 10, static_cast<uint16_t>(static_cast<uint32_t>(HotSpot.X) & 0xFFFF));
  WriteU16At(*Stream, 12, static_cast<uint16_t>(static_cast<uint32_t>(HotSpot.Y) & 0xFFFF));
}

void Ico2Cur(const AnsiString& IcoFile, const AnsiString& CurFile, const TPoint& HotSpot) {
  PatchType(IcoFile, CurFile, 2, &HotSpot);
}

void Cur2Ico(const AnsiString& CurFile, const AnsiString& IcoFile) {
  PatchType(CurFile, IcoFile, 1, nullptr);
}

TPoint GetCursorHotSpot(const AnsiString& FileName) {
  rtl::TFileStream file(FileName, rtl::fmOpenRead | rtl::fmShareDenyNone);
  uint8_t head[14];
  file.ReadBuffer(head, sizeof head);
  return TPoint{head[10] | (head[11] << 8), head[12] | (head[13] << 8)};
}

TPoint GetCursorHotSpot(win::HICON Cursor) {
  win::ICONINFO info;
  if (!win::GetIconInfo(Cursor, &info)) return TPoint{};
  // GetIconInfo leaves both bitmaps to its caller; a monochrome cursor has no colour bitmap, hence
  // the tests.
  if (info.hbmMask) win::DeleteObject(info.hbmMask);
  if (info.hbmColor) win::DeleteObject(info.hbmColor);
  return TPoint{static_cast<int32_t>(info.xHotspot), static_cast<int32_t>(info.yHotspot)};
}

}  // namespace zuv::kelfunction
