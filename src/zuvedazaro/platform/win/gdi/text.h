// Text: logical fonts, text extents and DrawTextA/TextOutA. Byte strings are read in the ANSI
// code page.
//
// On Linux one FreeType and fontconfig engine at 96 DPI: glyphs are drawn without
// antialiasing and measured with hinted integer advances and no kerning, so pixel tests are
// exact. A face name the host lacks gets fontconfig's substitute; a character the face lacks
// takes the face's missing-glyph shape and advance. On Windows the system's fonts and text
// calls (CreateFontIndirectW, GetTextExtentPoint32W, TextOutW, DrawTextW): faces, advances and
// pixels are the system's, and DrawTextA with DT_VCENTER or DT_BOTTOM returns the offset of the
// text's bottom from R's top, as the system does.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "zuvedazaro/platform/rtl/types.h"
#include "zuvedazaro/platform/win/gdi/handles.h"

namespace zuv::win {

inline constexpr int32_t FW_NORMAL = 400;
inline constexpr int32_t FW_BOLD = 700;
inline constexpr uint8_t DEFAULT_CHARSET = 1;

struct LOGFONTA {
  int32_t lfHeight = 0;  // < 0: the em size in pixels; > 0: the cell height; 0: 16 pixels
  int32_t lfWidth = 0;
  int32_t lfEscapement = 0;
  int32_t lfOrientation = 0;
  int32_t lfWeight = FW_NORMAL;
  uint8_t lfItalic = 0;
  uint8_t lfUnderline = 0;
  uint8_t lfStrikeOut = 0;
  uint8_t lfCharSet = DEFAULT_CHARSET;
  uint8_t lfOutPrecision = 0;
  uint8_t lfClipPrecision = 0;
  uint8_t lfQuality = 0;
  uint8_t lfPitchAndFamily = 0;
  char lfFaceName[32] = {};
};

struct TEXTMETRICA {
  int32_t tmHeight = 0;
  int32_t tmAscent = 0;
  int32_t tmDescent = 0;
  int32_t tmInternalLeading = 0;
  int32_t tmExternalLeading = 0;
  int32_t tmAveCharWidth = 0;
  int32_t tmMaxCharWidth = 0;
  int32_t tmWeight = 0;
};

inline constexpr uint32_t DT_LEFT = 0x0;
inline constexpr uint32_t DT_CENTER = 0x1;
inline constexpr uint32_t DT_RIGHT = 0x2;
inline constexpr uint32_t DT_VCENTER = 0x4;
inline constexpr uint32_t DT_BOTTOM = 0x8;
inline constexpr uint32_t DT_SINGLELINE = 0x20;
inline constexpr uint32_t DT_NOCLIP = 0x100;
inline constexpr uint32_t DT_CALCRECT = 0x400;

class FontObject : public HandleObject {
 public:
  LOGFONTA Font;
};

HFONT CreateFontIndirectA(const LOGFONTA& Font);
// The file fontconfig picks for a face name, weight and slant (for diagnostics and tests). On
// Windows the file of the face the system picks, from the system's font list; empty when the
// list names none.
std::string FontFileFor(const LOGFONTA& Font);

BOOL GetTextExtentPoint32A(HDC Dc, const char* Text, int32_t Count, rtl::TSize* Size);
BOOL GetTextMetricsA(HDC Dc, TEXTMETRICA* Metrics);
// Draws Text with its cell's top-left at (X, Y) in the text colour, over the background colour
// when the background mode is OPAQUE.
BOOL TextOutA(HDC Dc, int32_t X, int32_t Y, const char* Text, int32_t Count);
// Draws Text (Count -1: up to the terminating zero) in R: lines split at CR/LF unless
// DT_SINGLELINE; x = Left + (width - text width) / 2 with DT_CENTER (Right - width with
// DT_RIGHT); with DT_SINGLELINE, y = Top + (height - line height) / 2 with DT_VCENTER (Bottom -
// height with DT_BOTTOM); nothing outside R unless DT_NOCLIP. DT_CALCRECT only measures (R's
// right and bottom set). Returns the height of the text, 0 on failure.
int32_t DrawTextA(HDC Dc, const char* Text, int32_t Count, rtl::TRect* R, uint32_t Format);

// The engine's measure of one line of UTF-16 text in Font (the measure GDI+ text builds on):
// the sum of the hinted advances (no kerning), and the face's ascent and descent in pixels.
struct TTextMeasure {
  int32_t Width = 0;
  int32_t Ascent = 0;
  int32_t Descent = 0;
};
// False when no font file is usable (Out then all 0).
bool MeasureTextW(const LOGFONTA& Font, std::u16string_view Text, TTextMeasure* Out);

}  // namespace zuv::win
