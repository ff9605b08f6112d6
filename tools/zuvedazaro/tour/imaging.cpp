// Tour section of canvas drawing and bitmaps: draws crop marks, selection handles, a dashed
// line, a rounded rectangle and centred text on a bitmap, saves it as BMP in a folder of its own
// in the temporary folder and loads it back, then compares it with a copy that has two marks
// more, as one rectangle and as several.
#include <cstdio>
#include <string>

#include "tour/tour.h"
#include "zuvedazaro/files/contents.h"
#include "zuvedazaro/geometry/canvas.h"
#include "zuvedazaro/imaging/compare.h"
#include "zuvedazaro/imaging/scanline.h"
#include "zuvedazaro/platform/rtl/sysutils_files.h"
#include "zuvedazaro/platform/vcl/graphics.h"
#include "zuvedazaro/system/folders.h"

namespace {

namespace kf = zuv::kelfunction;
namespace rtl = zuv::rtl;
namespace vcl = zuv::vcl;

// The text gives left, top, right and bottom in that order. Four 32-bit numbers of up to 11
// characters, 8 characters of punctuation and the final zero take 53 bytes, so 64 are enough.
std::string RectText(const rtl::TRect& R) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "(%d, %d, %d, %d)", R.Left, R.Top, R.Right, R.Bottom);
  return buf;
}

// Work comes without a trailing backslash. The result rests on the reloaded pixels, the joint
// rectangle and the number of parts; the single pixel probes are only printed.
bool Draw(zuv::cli::TourContext& Ctx, const std::string& Work) {
  auto& out = Ctx.Out;
  vcl::TBitmap picture;
  picture.SetPixelFormat(vcl::pf24bit);
  picture.SetSize(120, 80);
  vcl::TCanvas* c = picture.Canvas();
  // This silver is what the later probes at (110, 40) and at the bottom-left corner expect to
  // find, so it has to be painted before the figures.
  kf::ScanLineFillBmpBit24(&picture, vcl::clSilver);
  kf::DrawCropRect(c, rtl::TRect{10, 10, 110, 70});
  // The brush keeps its setting from call to call, so each change must stand before the figure it
  // is meant for: white for the handles, yellow for the rounded rectangle.
  c->Brush()->SetColor(vcl::clWhite);
  kf::DrawDragRect(c, rtl::TRect{30, 25, 90, 55}, 2, true);
  kf::DotLine(c, rtl::TPoint{10, 75}, rtl::TPoint{110, 75}, vcl::clRed, vcl::clBlue, 6, 3);
  c->Brush()->SetColor(vcl::clYellow);
  kf::RoundRect(c, rtl::TRect{40, 32, 80, 48}, 8, 8);
  // With a clear brush the text leaves the yellow behind its letters instead of painting a box
  // over it.
  c->Brush()->SetStyle(vcl::bsClear);
  kf::TextCenter(c, rtl::TRect{40, 32, 80, 48}, "crop");
  out << "  on a 120x80 bitmap: crop marks (10, 10, 110, 70), drag handles, a red and blue dashed"
         " line, a rounded rectangle with centred text\n";
  // The first dash covers x = 10 to 13, so x = 14 is the first pixel of the gap.
  out << "  pixel (10, 10) " << (c->Pixels(10, 10) == vcl::clBlack ? "black" : "?") << ", (14, 10) "
      << (c->Pixels(14, 10) == vcl::clWhite ? "white" : "?")
      << ": 4-pixel dashes; the right edge lies at x = 109, x = 110 keeps the fill: "
      << (c->Pixels(110, 40) == vcl::clSilver ? "yes" : "no") << "\n";

  const std::string file = Work + "\\drawing.bmp";
  picture.SaveToFile(file);
  vcl::TBitmap loaded;
  loaded.LoadFromFile(file);
  const bool same = kf::SameBitmap24(&picture, &loaded);
  out << "  saved as " << rtl::ExtractFileName(file) << " (" << kf::GetFileSize(file)
      << " bytes) and loaded back: " << (same ? "the same pixels" : "DIFFERENT") << "\n";
  out << "  default transparent colour (bottom-left pixel): "
      << (kf::GetBmpDefTransparentColor(file) == vcl::clSilver ? "silver" : "?") << "\n";

  // The marks go into a copy, so loaded stays unchanged as the reference for both comparisons.
  auto changed = kf::ScanLineCopyBmpBit24(&loaded);
  kf::ScanLineFillBmpBit24(changed.get(), rtl::TRect{15, 15, 18, 18}, vcl::clGreen);
  kf::ScanLineFillBmpBit24(changed.get(), rtl::TRect{100, 60, 104, 62}, vcl::clGreen);
  const rtl::TRect area{0, 0, 120, 80};
  // Right and bottom are exclusive. The joint rectangle takes the smallest left and top, 15 and
  // 15, and the largest right and bottom, 104 and 62, which gives (15, 15, 104, 62).
  const rtl::TRect box = kf::CompareBmp(&loaded, changed.get(), area, vcl::pf24bit);
  out << "  a copy with two green marks differs in " << RectText(box) << "; split apart:";
  const kf::TRectList parts = kf::CompareBmpMul(&loaded, changed.get(), area, vcl::pf24bit);
  for (const rtl::TRect& r : parts) out << " " << RectText(r);
  out << "\n";
  kf::DeleteFileEx(file);
  return same && box == rtl::TRect{15, 15, 104, 62} && parts.size() == 2;
}

bool ImagingTour(zuv::cli::TourContext& Ctx) {
  return zuv::cli::InTempFolder(Ctx, [&](const std::string& Folder) {
    bool ok = false;
    try {
      // The folder name ends in a separator; it is cut off because Draw adds its own before the
      // file name.
      ok = Draw(Ctx, Folder.substr(0, Folder.size() - 1));
    } catch (const std::exception& e) {
      Ctx.Out << "  failed: " << e.what() << "\n";
    }
    // Draw deletes the file itself at its end, but not when an exception leaves it earlier; this
    // call covers that case.
    kf::DeleteFileEx(Folder + "drawing.bmp");
    return ok;
  });
}

}  // namespace

ZUV_TOUR_SECTION(75, "Canvas drawing and bitmaps", ImagingTour);
