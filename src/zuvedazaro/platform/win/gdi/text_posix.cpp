/*
 * Measures and draws text with FreeType, using fontconfig to turn a logical font into a font file.
 * The public calls decode their text into code points, take the engine's lock, get a sized face
 * from FaceFor and then measure with WidthOf and MetricsOf or draw with DrawLine. Faces are shared
 * between sizes, so the lock must be held from FaceFor until the last use of the face. Measuring
 * and drawing load glyphs with the same hinting target and round advances alike, which keeps
 * extents and drawn text in step.
 */
#include "zuvedazaro/platform/win/gdi/text.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <tuple>
#include <vector>

#include "zuvedazaro/platform/locale/codepage.h"
#include "zuvedazaro/platform/win/gdi/dc_posix.h"

namespace zuv::win {

using detail::DcObject;

namespace {

// One engine for the process: FreeType is not thread-safe per library, so every use of it
// holds the engine's lock.
class Engine {
 public:
  static Engine& Get() {
    static Engine* const e = new Engine();
    return *e;
  }
  // Also guards both caches. FaceFor and FileFor do not take it themselves, so callers must hold
  // it already.
  std::mutex lock;

  // The face for a font at its pixel size (null when no font file is usable).
  FT_Face FaceFor(const LOGFONTA& F) {
    const std::string file = FileFor(F);
    if (file.empty() || !lib_) return nullptr;
    // One face per file, whatever the size asked for. A failed open leaves a null entry, so the
    // next call tries again.
    FT_Face& face = faces_[file];
    if (!face && FT_New_Face(lib_, file.c_str(), 0, &face) != 0) {
      face = nullptr;
      return nullptr;
    }
    // Set on every call, since the cached face may still have the size of another font. A later
    // FaceFor for the same file resizes the face returned here.
    FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(PixelSize(face, F)));
    return face;
  }

  std::string FileFor(const LOGFONTA& F) {
    // A weight of 500 matches as regular, 600 and up as bold; only this yes or no enters the cache
    // key.
    const bool bold = F.lfWeight >= 600;
    const bool italic = F.lfItalic != 0;
    // The name may fill all 32 bytes with no terminating zero, hence the bounded length.
    std::string name(F.lfFaceName, strnlen(F.lfFaceName, sizeof F.lfFaceName));
    if (name.empty()) name = "Tahoma";
    const auto key = std::make_tuple(name, bold, italic);
    const auto it = files_.find(key);
    if (it != files_.end()) return it->second;
    std::string file;
    if (fc_ready_) {
      FcPattern* pat = FcPatternCreate();
      FcPatternAddString(pat, FC_FAMILY, reinterpret_cast<const FcChar8*>(name.c_str()));
      FcPatternAddInteger(pat, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
      FcPatternAddInteger(pat, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
      FcPatternAddBool(pat, FC_SCALABLE, FcTrue);
      FcConfigSubstitute(nullptr, pat, FcMatchPattern);
      FcDefaultSubstitute(pat);
      FcResult result;
      FcPattern* match = FcFontMatch(nullptr, pat, &result);
      FcChar8* path = nullptr;
      if (match && FcPatternGetString(match, FC_FILE, 0, &path) == FcResultMatch && path) {
        // The path belongs to the match pattern, so it is copied before that pattern is destroyed.
        file = reinterpret_cast<const char*>(path);
      }
      if (match) FcPatternDestroy(match);
      FcPatternDestroy(pat);
    }
    // An empty result is cached too, so a failed lookup is not repeated for the same name and
    // style.
    files_[key] = file;
    return file;
  }

 private:
  Engine() {
    if (FT_Init_FreeType(&lib_) != 0) lib_ = nullptr;
    // Fontconfig's configuration is let go at exit; some of it is otherwise lost.
    fc_ready_ = FcInit() == FcTrue;
    if (fc_ready_) std::atexit(FcFini);
  }

  static int32_t PixelSize(FT_Face Face, const LOGFONTA& F) {
    if (F.lfHeight < 0) return std::max(1, -F.lfHeight);
    if (F.lfHeight == 0) return 16;
    // A positive height is the cell (ascent + descent): scale the em to it.
    const int32_t cell = Face->ascender - Face->descender;
    if (cell <= 0) return F.lfHeight;
    // With ascender 1854, descender -434 and 2048 units per em, the cell is 2288 units, and a
    // height of 16 gives 16 * 2048 / 2288 = 14 pixels. The product is taken in 64 bits so that
    // large heights do not overflow.
    return std::max(
        1, static_cast<int32_t>(static_cast<int64_t>(F.lfHeight) * Face->units_per_EM / cell));
  }

  FT_Library lib_ = nullptr;
  bool fc_ready_ = false;
  std::map<std::string, FT_Face> faces_;
  std::map<std::tuple<std::string, bool, bool>, std::string> files_;
};

// A context whose font handle finds no font object gets a default: no face name, normal weight and
// an 11-pixel em.
LOGFONTA FontOfDc(const DcObject& Dc) {
  const auto f = LookupObjectAs<FontObject>(hkFont, Dc.font);
  if (f) return f->Font;
  LOGFONTA d;
  d.lfHeight = -11;
  return d;
}

// A negative Count reads up to the terminating zero, so Text must then be non-null.
std::vector<char32_t> CodePoints(const char* Text, int32_t Count) {
  const size_t n = Count < 0 ? std::strlen(Text) : static_cast<size_t>(Count);
  const rtl::WideString w = locale::MultiByteToWide(locale::GetACP(), std::string_view(Text, n));
  std::vector<char32_t> out;
  for (size_t i = 0; i < w.size(); ++i) {
    char32_t c = w[i];
    if (c >= 0xD800 && c < 0xDC00 && i + 1 < w.size() && w[i + 1] >= 0xDC00 && w[i + 1] < 0xE000) {
      // Joins a surrogate pair: D83D DE00 becomes 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. An
      // unpaired surrogate passes through as it is.
      c = 0x10000 + ((c - 0xD800) << 10) + (w[i + 1] - 0xDC00);
      ++i;
    }
    out.push_back(c);
  }
  return out;
}

struct LineMetrics {
  int32_t ascent = 0, descent = 0;
};

LineMetrics MetricsOf(FT_Face Face) {
  if (!Face) return {};
  // FreeType gives these in 64ths of a pixel, and both are rounded up so the cell covers any
  // partial row: 715 becomes (715 + 63) >> 6 = 12. The descender is negative below the baseline,
  // so it is negated first.
  return {static_cast<int32_t>((Face->size->metrics.ascender + 63) >> 6),
          static_cast<int32_t>((-Face->size->metrics.descender + 63) >> 6)};
}

int32_t Advance(FT_Face Face, char32_t C) {
  if (!Face || FT_Load_Char(Face, C, FT_LOAD_DEFAULT | FT_LOAD_TARGET_MONO) != 0) return 0;
  // Rounds to the nearest pixel: 415 / 64 is about 6.5 and (415 + 32) >> 6 gives 6, while 416
  // gives 7. A glyph that fails to load counts as 0, just as DrawLine skips it without moving the
  // pen.
  return static_cast<int32_t>((Face->glyph->advance.x + 32) >> 6);
}

int32_t WidthOf(FT_Face Face, const std::vector<char32_t>& Cps) {
  int32_t w = 0;
  for (const char32_t c : Cps) w += Advance(Face, c);
  return w;
}

// Draws one line with its cell's top-left at (X, Y), clipped to Clip when given.
void DrawLine(DcObject& Dc, Dib& S, FT_Face Face, const std::vector<char32_t>& Cps, int32_t X,
              int32_t Y, const rtl::TRect* Clip) {
  if (!Face) return;
  const LineMetrics m = MetricsOf(Face);
  auto clipped = [&](int64_t x, int64_t y) {
    return Clip && (x < Clip->Left || x >= Clip->Right || y < Clip->Top || y >= Clip->Bottom);
  };
  const int32_t width = WidthOf(Face, Cps);
  // The background fills the whole cell, measured width by ascent plus descent, and must come
  // before the glyphs or it would cover them.
  if (Dc.bk_mode == OPAQUE) {
    const uint32_t bg = S.ValueOf(static_cast<rtl::TColor>(Dc.bk & 0xFFFFFF));
    for (int64_t y = Y; y < int64_t{Y} + m.ascent + m.descent; ++y)
      for (int64_t x = X; x < int64_t{X} + width; ++x)
        if (!clipped(x, y))
          detail::PaintValue(Dc, S, static_cast<int32_t>(x), static_cast<int32_t>(y), bg,
                             R2_COPYPEN);
  }
  const uint32_t fg = S.ValueOf(static_cast<rtl::TColor>(Dc.text & 0xFFFFFF));
  int64_t pen_x = X;
  for (const char32_t c : Cps) {
    if (FT_Load_Char(Face, c, FT_LOAD_RENDER | FT_LOAD_TARGET_MONO) != 0) continue;
    const FT_GlyphSlot g = Face->glyph;
    if (g->bitmap.pixel_mode == FT_PIXEL_MODE_MONO) {
      const int64_t left = pen_x + g->bitmap_left;
      // The baseline lies ascent pixels below Y, and bitmap_top counts upwards from it: with Y 10,
      // ascent 12 and bitmap_top 9, the first row is 13.
      const int64_t top = int64_t{Y} + m.ascent - g->bitmap_top;
      for (unsigned row = 0; row < g->bitmap.rows; ++row) {
        const unsigned char* bits =
            g->bitmap.buffer + static_cast<ptrdiff_t>(row) * g->bitmap.pitch;
        for (unsigned col = 0; col < g->bitmap.width; ++col) {
          // Mono bitmaps pack eight pixels to a byte, leftmost in the high bit: column 10 tests
          // byte 1 with mask 0x20.
          if (!(bits[col >> 3] & (0x80 >> (col & 7)))) continue;
          const int64_t x = left + col, y = top + row;
          if (clipped(x, y) || x < INT32_MIN || x > INT32_MAX || y < INT32_MIN || y > INT32_MAX)
            continue;
          detail::PaintValue(Dc, S, static_cast<int32_t>(x), static_cast<int32_t>(y), fg,
                             R2_COPYPEN);
        }
      }
    }
    // Must round as Advance does, or the drawn line would drift from the width used for alignment
    // and background.
    pen_x += (g->advance.x + 32) >> 6;
  }
}

// There is always at least one line, even for empty text. CR LF counts as one break, and a break
// at the end adds an empty line, so "a\n" has the height of two.
std::vector<std::vector<char32_t>> SplitLines(const std::vector<char32_t>& Cps) {
  std::vector<std::vector<char32_t>> lines(1);
  for (size_t i = 0; i < Cps.size(); ++i) {
    if (Cps[i] == '\r' || Cps[i] == '\n') {
      if (Cps[i] == '\r' && i + 1 < Cps.size() && Cps[i + 1] == '\n') ++i;
      lines.emplace_back();
    } else {
      lines.back().push_back(Cps[i]);
    }
  }
  return lines;
}

}  // namespace

std::string FontFileFor(const LOGFONTA& Font) {
  Engine& e = Engine::Get();
  std::lock_guard<std::mutex> g(e.lock);
  return e.FileFor(Font);
}

bool MeasureTextW(const LOGFONTA& Font, std::u16string_view Text, TTextMeasure* Out) {
  if (!Out) return false;
  *Out = TTextMeasure{};
  std::vector<char32_t> cps;
  cps.reserve(Text.size());
  for (size_t i = 0; i < Text.size(); ++i) {
    char32_t c = Text[i];
    if (c >= 0xD800 && c < 0xDC00 && i + 1 < Text.size() && Text[i + 1] >= 0xDC00 &&
        Text[i + 1] < 0xE000) {
      c = 0x10000 + ((c - 0xD800) << 10) + (Text[i + 1] - 0xDC00);
      ++i;
    }
    cps.push_back(c);
  }
  Engine& e = Engine::Get();
  std::lock_guard<std::mutex> g(e.lock);
  FT_Face face = e.FaceFor(Font);
  if (!face) return false;
  const LineMetrics m = MetricsOf(face);
  *Out = TTextMeasure{WidthOf(face, cps), m.ascent, m.descent};
  return true;
}

BOOL GetTextExtentPoint32A(HDC Dc, const char* Text, int32_t Count, rtl::TSize* Size) {
  const auto dc = detail::LookupDc(Dc);
  if (!dc || !Size || (!Text && Count > 0)) return FALSE;
  // A negative Count measures as empty text here, whereas DrawTextA takes it as the whole string.
  // Empty text still gets the font's line height.
  const auto cps = Text ? CodePoints(Text, std::max(Count, 0)) : std::vector<char32_t>{};
  Engine& e = Engine::Get();
  std::lock_guard<std::mutex> g(e.lock);
  FT_Face face = e.FaceFor(FontOfDc(*dc));
  const LineMetrics m = MetricsOf(face);
  *Size = rtl::TSize{WidthOf(face, cps), m.ascent + m.descent};
  return TRUE;
}

BOOL GetTextMetricsA(HDC Dc, TEXTMETRICA* Metrics) {
  const auto dc = detail::LookupDc(Dc);
  if (!dc || !Metrics) return FALSE;
  const LOGFONTA f = FontOfDc(*dc);
  Engine& e = Engine::Get();
  std::lock_guard<std::mutex> g(e.lock);
  FT_Face face = e.FaceFor(f);
  const LineMetrics m = MetricsOf(face);
  TEXTMETRICA tm;
  tm.tmAscent = m.ascent;
  tm.tmDescent = m.descent;
  tm.tmHeight = m.ascent + m.descent;
  // The part of the cell beyond the em: a 14-pixel cell at 11 pixels per em gives 3.
  tm.tmInternalLeading =
      face ? std::max(0, tm.tmHeight - static_cast<int32_t>(face->size->metrics.y_ppem)) : 0;
  tm.tmAveCharWidth = Advance(face, 'x');
  tm.tmMaxCharWidth = face ? static_cast<int32_t>((face->size->metrics.max_advance + 63) >> 6) : 0;
  tm.tmWeight = f.lfWeight ? f.lfWeight : FW_NORMAL;
  *Metrics = tm;
  return TRUE;
}

BOOL TextOutA(HDC Dc, int32_t X, int32_t Y, const char* Text, int32_t Count) {
  const auto dc = detail::LookupDc(Dc);
  const auto s = dc ? dc->Surface() : nullptr;
  if (!s || (!Text && Count > 0)) return FALSE;
  // Nothing to draw counts as success once the context has a surface.
  if (!Text || Count <= 0) return TRUE;
  const auto cps = CodePoints(Text, Count);
  Engine& e = Engine::Get();
  std::lock_guard<std::mutex> g(e.lock);
  DrawLine(*dc, *s, e.FaceFor(FontOfDc(*dc)), cps, X, Y, nullptr);
  return TRUE;
}

int32_t DrawTextA(HDC Dc, const char* Text, int32_t Count, rtl::TRect* R, uint32_t Format) {
  const auto dc = detail::LookupDc(Dc);
  const auto s = dc ? dc->Surface() : nullptr;
  if (!s || !R || !Text) return 0;
  const auto cps = CodePoints(Text, Count);
  std::vector<std::vector<char32_t>> lines;
  if (Format & DT_SINGLELINE) {
    lines.push_back(cps);
    // Line breaks are removed, not replaced by a space, so "a\r\nb" is drawn as "ab".
    std::erase_if(lines.back(), [](char32_t c) { return c == '\r' || c == '\n'; });
  } else {
    lines = SplitLines(cps);
  }
  Engine& e = Engine::Get();
  std::lock_guard<std::mutex> g(e.lock);
  FT_Face face = e.FaceFor(FontOfDc(*dc));
  const LineMetrics m = MetricsOf(face);
  const int32_t line_h = m.ascent + m.descent;
  const int64_t total_h = static_cast<int64_t>(line_h) * static_cast<int64_t>(lines.size());
  // Measuring ends here, before anything is painted: the widest line sets Right and the line count
  // sets Bottom, while Left and Top stay.
  if (Format & DT_CALCRECT) {
    int32_t w = 0;
    for (const auto& l : lines) w = std::max(w, WidthOf(face, l));
    R->Right = R->Left + w;
    R->Bottom = static_cast<int32_t>(R->Top + total_h);
    return static_cast<int32_t>(total_h);
  }
  const int64_t box_w = int64_t{R->Right} - R->Left, box_h = int64_t{R->Bottom} - R->Top;
  int64_t y = R->Top;
  // Vertical alignment applies to single lines only. A 14-pixel line centred in a 30-pixel box
  // starts 8 below Top; in a 10-pixel box it starts 2 above, and the clip cuts it unless DT_NOCLIP
  // is set.
  if (Format & DT_SINGLELINE) {
    if (Format & DT_VCENTER)
      y = R->Top + (box_h - line_h) / 2;
    else if (Format & DT_BOTTOM)
      y = R->Bottom - line_h;
  }
  const rtl::TRect* clip = (Format & DT_NOCLIP) ? nullptr : R;
  for (const auto& l : lines) {
    const int32_t w = WidthOf(face, l);
    int64_t x = R->Left;
    // DT_CENTER wins when DT_RIGHT is set as well.
    if (Format & DT_CENTER)
      x = R->Left + (box_w - w) / 2;
    else if (Format & DT_RIGHT)
      x = R->Right - w;
    // Positions are computed in 64 bits and a line starting outside the 32-bit range is skipped; y
    // still advances, so later lines keep their places.
    if (x >= INT32_MIN && x <= INT32_MAX && y >= INT32_MIN && y <= INT32_MAX)
      DrawLine(*dc, *s, face, l, static_cast<int32_t>(x), static_cast<int32_t>(y), clip);
    y += line_h;
  }
  return static_cast<int32_t>(total_h);
}

}  // namespace zuv::win
