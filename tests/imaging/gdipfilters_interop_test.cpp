// The filters against an independent form of their formulas: PIL makes a photo-like PNG, the
// filters run on it through GDIPUtils and write a PNG, and a plain re-implementation in Python
// reads both with PIL and must agree on every byte.
#include <gtest/gtest.h>

#include "support/hostfiles.h"
#include "support/hostprogram.h"
#include "support/tempdrive.h"
#include "zuvedazaro/GDIPUtils.h"

namespace zuv::GDIPUtils {
namespace {

// Grey weights add up to 1024, and 512 rounds before the shift by 10. For 'bc' the factor is 65025
// // 155 - 255 = 164, and the division goes through abs because Python's // rounds down instead of
// towards zero. A value of 100 becomes 120, then d = -8 * 164 = -1312, q = -5 and the result is
// 115. 'two' looks at p[2], blue in PIL's order.
const char* kCheck = R"PY(
import sys
from PIL import Image
src = Image.open('src.png').convert('RGB')
W, H = src.size
px = list(src.getdata())
def grey(p):
    r, g, b = p
    return (117 * b + 601 * g + 306 * r + 512) >> 10
def expect(kind, p):
    if kind == 'grey':
        v = grey(p); return (v, v, v)
    if kind == 'invert':
        return tuple(255 - c for c in p)
    if kind == 'two':
        v = 255 if p[2] > 100 else 0; return (v, v, v)
    if kind == 'bc':
        def f(v):
            v1 = max(v + 20, 0)
            k = 65025 // (255 - 100) - 255
            d = (v1 - 128) * k
            q = abs(d) // 255 * (1 if d >= 0 else -1)
            return min(255, max(0, v1 + q))
        return tuple(f(c) for c in p)
bad = 0
for kind in ('grey', 'invert', 'two', 'bc'):
    out = list(Image.open(kind + '.png').convert('RGB').getdata())
    for a, b in zip(px, out):
        if expect(kind, a) != b:
            bad += 1
print(bad, W * H)
)PY";

TEST(GdipFiltersInterop, FormulasAgreeWithAPlainReimplementation) {
  test::TempDrive drive;
  // The rotated and the mirrored gradient give the three channels different values, so a mix-up of
  // channels would show.
  const auto made = test::RunHost(
      "cd " + test::ShellQuote(drive.Folder().string()) +
          " && /usr/bin/python3 -c \"from PIL import Image; im = Image.radial_gradient('L')"
          ".resize((97, 61)); Image.merge('RGB', (im, im.rotate(90), im.transpose(0)))"
          ".save('src.png')\"",
      true);
  ASSERT_EQ(made.code, 0) << "python3 with PIL must be installed: " << made.out;
  struct {
    const char* name;
    // Captureless lambdas fit this plain function pointer and bind the arguments that the script
    // repeats as constants: 100 for 'two'; 20, 100 and 128 for 'bc'.
    void (*run)(TGPBitmap*);
  } filters[] = {{"grey", [](TGPBitmap* b) { GdipGray(b); }},
                 {"invert", [](TGPBitmap* b) { GdipInvert(b); }},
                 {"two", [](TGPBitmap* b) { GdipTwoValues(b, 100); }},
                 {"bc", [](TGPBitmap* b) { GdipBrightnessAndContrast(b, 20, 100, 128); }}};
  for (const auto& f : filters) {
    TGPBitmap b(u"C:\\src.png");
    ASSERT_EQ(b.GetLastStatus(), gdiplus::Ok);
    TGPBitmap work(static_cast<int32_t>(b.GetWidth()), static_cast<int32_t>(b.GetHeight()));
    {
      // The inner scope ends the graphics object before the filter works on the bitmap.
      TGPGraphics g(&work);
      g.DrawImage(&b, 0, 0, static_cast<int32_t>(b.GetWidth()), static_cast<int32_t>(b.GetHeight()));
    }
    f.run(&work);
    // PNG is lossless, so the script reads exactly the colours the filter left.
    SaveGPImage(&work, std::string("C:\\") + f.name + ".png", itPng, 100);
  }
  drive.Put("check.py", kCheck);
  const auto r = test::RunHost(
      "cd " + test::ShellQuote(drive.Folder().string()) + " && /usr/bin/python3 check.py", true);
  ASSERT_EQ(r.code, 0) << r.out;
  // No mismatch over all four filters, and 97 x 61 = 5917 pixels in the source.
  EXPECT_EQ(r.out, "0 5917\n");
}

}  // namespace
}  // namespace zuv::GDIPUtils
