// The stand-in's decoders against independent ones: files made by PIL and ImageMagick (PNG
// with a palette and transparency, 16-bit, interlaced; GIF with a transparent index and
// animated; progressive, Exif and CMYK JPEG; V5 BMP with alpha) decode to the pixels PIL
// gives (JPEG: djpeg of the same libjpeg-turbo, exactly); a progressive file with thousands
// of scans is refused.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/hostfiles.h"
#include "support/hostprogram.h"
#include "support/sandbox.h"
#include "zuvedazaro/platform/gdiplus/codecs.h"

namespace zuv::gdiplus {
namespace {

namespace fs = std::filesystem;

const char* kMake = R"PY(
import sys, os, struct, zlib
from PIL import Image
d = sys.argv[1]
def dump(name, im):
    open(os.path.join(d, name + '.rgba'), 'wb').write(im.convert('RGBA').tobytes())
W, H = 23, 17
rgb = Image.new('RGB', (W, H))
rgb.putdata([((x * 11) % 256, (y * 15) % 256, ((x + y) * 7) % 256) for y in range(H) for x in range(W)])
pal = rgb.quantize(colors=16)
pal.info['transparency'] = 3
pal.save(os.path.join(d, 'pal.png'), transparency=3)
dump('pal.png', Image.open(os.path.join(d, 'pal.png')))
rgba = rgb.convert('RGBA')
rgba.putalpha(Image.linear_gradient('L').resize((W, H)))
rgba.save(os.path.join(d, 'rgba.png'))
dump('rgba.png', Image.open(os.path.join(d, 'rgba.png')))
# 16-bit RGB by hand
raw = b''.join(b'\0' + b''.join(struct.pack('>HHH', x * 2801, y * 3803, 65535 - x * 1000) for x in range(W)) for y in range(H))
def chunk(t, b): return struct.pack('>I', len(b)) + t + b + struct.pack('>I', zlib.crc32(t + b) & 0xffffffff)
open(os.path.join(d, 'rgb16.png'), 'wb').write(b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', W, H, 16, 2, 0, 0, 0)) + chunk(b'IDAT', zlib.compress(raw)) + chunk(b'IEND', b''))
dump('rgb16.png', Image.open(os.path.join(d, 'rgb16.png')))
gif = rgb.quantize(colors=32)
gif.save(os.path.join(d, 'trans.gif'), transparency=5)
dump('trans.gif', Image.open(os.path.join(d, 'trans.gif')))
frames = [rgb.rotate(a).quantize(colors=64) for a in (0, 90, 180)]
frames[0].save(os.path.join(d, 'anim.gif'), save_all=True, append_images=frames[1:], duration=50, loop=0)
dump('anim.gif', Image.open(os.path.join(d, 'anim.gif')))
big = rgb.resize((64, 48))
big.save(os.path.join(d, 'prog.jpg'), quality=85, progressive=True)
exif = Image.Exif(); exif[0x0112] = 6; exif[0x010F] = 'camera'
big.save(os.path.join(d, 'exif.jpg'), quality=90, exif=exif)
big.convert('CMYK').save(os.path.join(d, 'cmyk.jpg'), quality=95)
dump('cmyk.jpg', Image.open(os.path.join(d, 'cmyk.jpg')))
)PY";

fs::path Dir() { return test::Sandbox::Root() / "interop"; }

struct Decoded {
  Status status;
  TRaster raster;
};
// The header that DecodeImage fills is dropped. A failed decode is returned through the status, so
// callers check that before they use the raster.
Decoded Decode(const fs::path& File) {
  const std::string data = test::ReadHostFile(File);
  Decoded d;
  TImageHeader h;
  d.status = DecodeImage(reinterpret_cast<const uint8_t*>(data.data()), data.size(), &d.raster, &h);
  return d;
}

// The files are made once for the whole suite and the tests only read them; altered copies are
// built in memory. The steps of the set-up depend on their order: make.py writes rgba.png, convert
// turns it into two more files, and dump.py then decodes those.
class CodecsInterop : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    fs::create_directories(Dir());
    test::WriteHostFile(Dir() / "make.py", kMake);
    const auto r = test::RunHost("/usr/bin/python3 " + (Dir() / "make.py").string() + " " +
                                     Dir().string(), true);
    // A failed assertion returns from this function, so the conversions below do not run without
    // their input.
    ASSERT_EQ(r.code, 0) << "python3 with PIL must be installed (scripts/deps.sh): " << r.out;
    ASSERT_EQ(test::RunHost("convert " + (Dir() / "rgba.png").string() + " -interlace PNG " +
                            (Dir() / "inter.png").string()).code, 0) << "imagemagick";
    // The BMP: prefix sets the output format explicitly.
    ASSERT_EQ(test::RunHost("convert " + (Dir() / "rgba.png").string() + " BMP:" +
                            (Dir() / "v5.bmp").string()).code, 0);
    // make.py ran before these two files existed, so their PIL reference needs a second script.
    test::WriteHostFile(Dir() / "dump.py",
        "import sys\nfrom PIL import Image\nopen(sys.argv[2], 'wb').write(Image.open(sys.argv[1]).convert('RGBA').tobytes())\n");
    for (const char* f : {"inter.png", "v5.bmp"})
      test::RunHost("/usr/bin/python3 " + (Dir() / "dump.py").string() + " " + (Dir() / f).string() +
                    " " + (Dir() / (std::string(f) + ".rgba")).string());
  }
};

// Compares B, G, R, A with PIL's R, G, B, A (colours of fully transparent pixels not compared).
void ExpectPilPixels(const char* Name, int Tolerance = 0) {
  const Decoded d = Decode(Dir() / Name);
  ASSERT_EQ(d.status, Ok) << Name;
  const std::string pil = test::ReadHostFile(Dir() / (std::string(Name) + ".rgba"));
  // Both sides hold 4 bytes a pixel with no row padding, 23 * 17 * 4 = 1564 for the small images.
  // Equal sizes also keep the index below inside both buffers.
  ASSERT_EQ(pil.size(), d.raster.Pixels.size()) << Name;
  int worst = 0;
  for (size_t i = 0; i < pil.size(); i += 4) {
    const auto* p = reinterpret_cast<const uint8_t*>(pil.data() + i);
    const uint8_t* q = d.raster.Pixels.data() + i;
    // Alpha has to match exactly; the tolerance covers colours only.
    ASSERT_EQ(q[3], p[3]) << Name << " pixel " << i / 4;
    if (p[3] == 0) continue;
    // The bytes are promoted to int before the subtraction, so 10 - 12 gives -2 and a difference
    // of 2, with no wrap-around.
    worst = std::max({worst, std::abs(q[2] - p[0]), std::abs(q[1] - p[1]), std::abs(q[0] - p[2])});
  }
  EXPECT_LE(worst, Tolerance) << Name;
}

TEST_F(CodecsInterop, PngGifAndBmpDecodeAsPilDoes) {
  // PIL opens an animated GIF at its first frame, so that is the frame expected of anim.gif.
  for (const char* f : {"pal.png", "rgba.png", "rgb16.png", "inter.png", "trans.gif", "anim.gif",
                        "v5.bmp"})
    ExpectPilPixels(f);
}

TEST_F(CodecsInterop, JpegDecodesAsDjpegDoes) {
  for (const char* f : {"prog.jpg", "exif.jpg"}) {
    const auto r = test::RunHost("djpeg -pnm " + (Dir() / f).string());
    ASSERT_EQ(r.code, 0) << "djpeg (libjpeg-turbo-progs) must be installed";
    // The pixels are counted back from the end: 64 * 48 * 3 = 9216 bytes follow a 13-byte header,
    // so body is 13.
    const size_t body = r.out.size() - 64 * 48 * 3;  // "P6\n64 48\n255\n"
    const Decoded d = Decode(Dir() / f);
    ASSERT_EQ(d.status, Ok);
    // Orientation 6 is a quarter turn; applying it would make the width 48.
    ASSERT_EQ(d.raster.Width, 64);  // Exif orientation is not applied
    for (size_t i = 0; i < size_t{64} * 48; ++i) {
      ASSERT_EQ(d.raster.Pixels[4 * i + 2], static_cast<uint8_t>(r.out[body + 3 * i])) << f << i;
      ASSERT_EQ(d.raster.Pixels[4 * i + 1], static_cast<uint8_t>(r.out[body + 3 * i + 1]));
      ASSERT_EQ(d.raster.Pixels[4 * i], static_cast<uint8_t>(r.out[body + 3 * i + 2]));
    }
  }
  // The reference here is PIL's conversion from CMYK, so each colour may differ by up to 3.
  ExpectPilPixels("cmyk.jpg", 3);
}

TEST_F(CodecsInterop, ProgressiveJpegWithThousandsOfScansIsRefused) {
  std::string jpg = test::ReadHostFile(Dir() / "prog.jpg");
  // Repeat the last scan (a refinement) until the file has far more scans than allowed.
  const size_t last = jpg.rfind("\xFF\xDA");
  const size_t eoi = jpg.rfind("\xFF\xD9");
  ASSERT_NE(last, std::string::npos);
  // The slice runs from the scan's marker up to the end marker, so it holds the scan header and
  // its coded data. Inside coded data an FF byte is followed by 00 or a restart marker, so the
  // backward searches cannot stop there.
  const std::string scan = jpg.substr(last, eoi - last);
  std::string many = jpg.substr(0, eoi);
  for (int i = 0; i < 3000; ++i) many += scan;
  // The end marker goes back on, so the file is not refused for being cut short.
  many += "\xFF\xD9";
  TRaster r;
  TImageHeader h;
  EXPECT_EQ(DecodeImage(reinterpret_cast<const uint8_t*>(many.data()), many.size(), &r, &h),
            GenericError);
  EXPECT_TRUE(r.Pixels.empty());
}

TEST_F(CodecsInterop, AnimatedGifOfManyFramesCostsOne) {
  // Ten thousand frames after the first: the decoder stops at the first image.
  std::string gif = test::ReadHostFile(Dir() / "anim.gif");
  const Decoded d = Decode(Dir() / "anim.gif");
  ASSERT_EQ(d.status, Ok);
  const std::string head = gif.substr(0, gif.size() - 1);  // without the trailer
  std::string many = head;
  // The search for a graphic control extension starts past the 13 bytes of signature and screen
  // descriptor. The slice taken from it reaches the end of the data, so one append can add several
  // frames.
  const size_t frame = head.find("\x21\xF9", 20);
  const std::string second = head.substr(frame);
  for (int i = 0; i < 10000; ++i) many += second;
  many += ";";
  TRaster r;
  TImageHeader h;
  ASSERT_EQ(DecodeImage(reinterpret_cast<const uint8_t*>(many.data()), many.size(), &r, &h), Ok);
  // Equal pixels show that the appended frames were not drawn over the first.
  EXPECT_EQ(r.Pixels, d.raster.Pixels);
}

}  // namespace
}  // namespace zuv::gdiplus
