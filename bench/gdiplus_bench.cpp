// The GDI+ stand-in and GDIPUtils against baselines in the same run: decoding a 12-megapixel
// JPEG and PNG to BGRA against libjpeg-turbo and libpng called directly; encoding JPEG at
// quality 90 and PNG against the libraries with the same settings; scaling a 12-megapixel
// image to a quarter against cairo painting the same surface with the same filter (plain
// draw, cover-and-crop and thumbnail); the header-only size of 1, 12 and 50 megapixel JPEGs
// against jpeg_read_header; the pixel filters on 24 megapixels against plain scalar loops of
// the same formulas; the reliefs at Depth 1, 5 and 20 against the padded bordered-copy form;
// a font-pool hit against making the font.
#include <benchmark/benchmark.h>
#include <cairo.h>
#include <png.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <cstring>
#include <memory>
#include <numbers>
#include <random>
#include <string>
#include <vector>

#include "support/paired.h"
#include "support/scratch.h"
#include "zuvedazaro/GDIPDrawer.h"
#include "zuvedazaro/GDIPUtils.h"
#include "zuvedazaro/platform/gdiplus/codecs.h"
#include "zuvedazaro/platform/rtl/math.h"
#include "zuvedazaro/platform/win/files/atomicfile.h"

// After the platform's headers (jpeglib.h defines TRUE and FALSE when they are not defined).
#include <jpeglib.h>

namespace gp = zuv::gdiplus;
namespace gu = zuv::GDIPUtils;
using zuv::bench::Compare;

namespace {

// A photo-like raster: smooth gradients with a little noise.
gp::TRaster Photo(int W, int H) {
  gp::TRaster r;
  gp::AllocateRaster(W, H, &r);
  // The fixed seed makes the raster the same on every call for a given size, so runs can be
  // compared.
  std::mt19937 rng(7);
  for (int y = 0; y < H; ++y) {
    uint8_t* p = r.Row(y);
    for (int x = 0; x < W; ++x, p += 4) {
      // The noise lies between -4 and 4, which can push a gradient past its ends. At x = 3999 of
      // 4000 the blue ramp gives 254, and 254 + 4 = 258 is clamped to 255; without the clamp the
      // cast would wrap it to 2.
      const int n = static_cast<int>(rng() % 9) - 4;
      p[0] = static_cast<uint8_t>(std::clamp(x * 255 / W + n, 0, 255));
      p[1] = static_cast<uint8_t>(std::clamp(y * 255 / H + n, 0, 255));
      p[2] = static_cast<uint8_t>(std::clamp((x + y) * 255 / (W + H) + n, 0, 255));
      p[3] = 255;
    }
  }
  return r;
}

// Encodes a size on its first request and keeps the bytes, so benchmarks using the same size share
// one file. The returned reference stays valid when other sizes are added, because std::map does
// not move its elements. An empty string means "not encoded yet".
const std::string& Jpeg(int W, int H) {
  static std::map<std::pair<int, int>, std::string> cache;
  std::string& s = cache[{W, H}];
  if (s.empty()) gp::EncodeJpeg(Photo(W, H), 90, &s);
  return s;
}
const std::string& Png12() {
  static std::string s;
  if (s.empty()) gp::EncodePng(Photo(4000, 3000), false, &s);
  return s;
}

// libjpeg-turbo straight to BGRA, into a new buffer as the library's decode makes one.
size_t JpegDirect(const std::string& F, std::vector<uint8_t>& Out) {
  jpeg_decompress_struct c;
  jpeg_error_mgr e;
  // The standard error manager ends the process on a fatal error, so the code below needs no error
  // returns.
  c.err = jpeg_std_error(&e);
  jpeg_create_decompress(&c);
  jpeg_mem_src(&c, reinterpret_cast<const unsigned char*>(F.data()), F.size());
  jpeg_read_header(&c, TRUE);
  // Has to stand between the two calls around it: jpeg_read_header sets a default output format,
  // and jpeg_start_decompress fixes the chosen one. The BGRA layout is a libjpeg-turbo extension
  // that spares a separate conversion pass.
  c.out_color_space = JCS_EXT_BGRA;
  jpeg_start_decompress(&c);
  // The output size is settled by jpeg_start_decompress, so the buffer can be sized from these
  // fields only now.
  Out.assign(size_t{c.output_width} * c.output_height * 4, 0);
  while (c.output_scanline < c.output_height) {
    JSAMPROW row = Out.data() + size_t{c.output_scanline} * c.output_width * 4;
    jpeg_read_scanlines(&c, &row, 1);
  }
  jpeg_finish_decompress(&c);
  jpeg_destroy_decompress(&c);
  return Out.size();
}

// Read position for ReadFn. It points at the caller's string without owning it, so the string must
// outlive the decode.
struct Cursor {
  const std::string* s;
  size_t pos;
};
// libpng asks for exactly N bytes at a time, from the signature to the last chunk. The callback
// copies them and moves the position on, relying on the string holding a complete PNG.
void ReadFn(png_structp P, png_bytep D, size_t N) {
  auto* c = static_cast<Cursor*>(png_get_io_ptr(P));
  std::memcpy(D, c->s->data() + c->pos, N);
  c->pos += N;
}
size_t PngDirect(const std::string& F, std::vector<uint8_t>& Out) {
  png_structp p = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop i = png_create_info_struct(p);
  Cursor c{&F, 0};
  png_set_read_fn(p, &c, ReadFn);
  png_read_info(p, i);
  const uint32_t w = png_get_image_width(p, i), h = png_get_image_height(p, i);
  png_set_bgr(p);
  // Adds an opaque fourth byte after the three colour bytes, which makes a row w * 4 bytes long,
  // as the buffer below assumes. png_read_update_info must follow the transformations so that they
  // take effect for the rows.
  png_set_filler(p, 0xFF, PNG_FILLER_AFTER);
  png_read_update_info(p, i);
  Out.assign(size_t{w} * h * 4, 0);
  std::vector<png_bytep> rows(h);
  // png_read_image wants one pointer per row; they all point into the single block in Out, so the
  // pixels end up contiguous.
  for (uint32_t y = 0; y < h; ++y) rows[y] = Out.data() + size_t{y} * w * 4;
  png_read_image(p, rows.data());
  png_destroy_read_struct(&p, &i, nullptr);
  return Out.size();
}

void BM_DecodeJpeg12MP(benchmark::State& S) {
  const std::string& f = Jpeg(4000, 3000);
  Compare(S, [&] {
    // A fresh raster per run keeps its allocation inside the timing, matching the new vector on
    // the baseline's side.
    gp::TRaster r;
    gp::TImageHeader h;
    return gp::DecodeImage(reinterpret_cast<const uint8_t*>(f.data()), f.size(), &r, &h);
  }, [&] { std::vector<uint8_t> buf; return JpegDirect(f, buf); });
}
BENCHMARK(BM_DecodeJpeg12MP)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(6);

void BM_DecodePng12MP(benchmark::State& S) {
  const std::string& f = Png12();
  Compare(S, [&] {
    gp::TRaster r;
    gp::TImageHeader h;
    return gp::DecodeImage(reinterpret_cast<const uint8_t*>(f.data()), f.size(), &r, &h);
  }, [&] { std::vector<uint8_t> buf; return PngDirect(f, buf); });
}
BENCHMARK(BM_DecodePng12MP)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(4);

size_t JpegEncodeDirect(const gp::TRaster& R) {
  jpeg_compress_struct c;
  jpeg_error_mgr e;
  c.err = jpeg_std_error(&e);
  jpeg_create_compress(&c);
  unsigned char* buf = nullptr;
  unsigned long size = 0;
  // Starting from a null buffer lets libjpeg allocate and grow the output itself. The buffer then
  // belongs to the caller: jpeg_destroy_compress leaves it alone, hence the free at the end.
  jpeg_mem_dest(&c, &buf, &size);
  c.image_width = static_cast<JDIMENSION>(R.Width);
  c.image_height = static_cast<JDIMENSION>(R.Height);
  c.input_components = 4;
  c.in_color_space = JCS_EXT_BGRX;
  // The defaults depend on the input colour space, so that is set first, and they would overwrite
  // the quality, so that is set afterwards.
  jpeg_set_defaults(&c);
  jpeg_set_quality(&c, 90, TRUE);
  jpeg_start_compress(&c, TRUE);
  while (c.next_scanline < c.image_height) {
    JSAMPROW row = const_cast<JSAMPROW>(R.Row(static_cast<int>(c.next_scanline)));
    jpeg_write_scanlines(&c, &row, 1);
  }
  // Flushes the last bytes and stores the final buffer and size, so size is not valid before this
  // call.
  jpeg_finish_compress(&c);
  jpeg_destroy_compress(&c);
  std::free(buf);
  return size;
}

void WriteFn(png_structp P, png_bytep D, size_t N) {
  static_cast<std::string*>(png_get_io_ptr(P))->append(reinterpret_cast<char*>(D), N);
}
size_t PngEncodeDirect(const gp::TRaster& R) {
  std::string out;
  png_structp p = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop i = png_create_info_struct(p);
  png_set_write_fn(p, &out, WriteFn, nullptr);
  png_set_compression_level(p, 6);
  png_set_IHDR(p, i, R.Width, R.Height, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(p, i);
  png_set_bgr(p);
  // When writing, this makes libpng drop the fourth byte of each pixel, since the header declares
  // plain RGB; the value 0 is not used. It comes after png_write_info because it looks at the
  // colour type which that call has set.
  png_set_filler(p, 0, PNG_FILLER_AFTER);
  for (int y = 0; y < R.Height; ++y) png_write_row(p, const_cast<png_bytep>(R.Row(y)));
  png_write_end(p, nullptr);
  png_destroy_write_struct(&p, &i);
  return out.size();
}

void BM_EncodeJpegQ90(benchmark::State& S) {
  const gp::TRaster r = Photo(4000, 3000);
  Compare(S, [&] { std::string o; gp::EncodeJpeg(r, 90, &o); return o.size(); },
          [&] { return JpegEncodeDirect(r); });
}
BENCHMARK(BM_EncodeJpegQ90)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(4);

void BM_EncodePng(benchmark::State& S) {
  const gp::TRaster r = Photo(2000, 1500);
  Compare(S, [&] { std::string o; gp::EncodePng(r, false, &o); return o.size(); },
          [&] { return PngEncodeDirect(r); });
}
BENCHMARK(BM_EncodePng)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

std::unique_ptr<gp::TGPBitmap> PhotoBitmap(int W, int H) {
  const gp::TRaster r = Photo(W, H);
  // The bitmap is created at the raster's own size, so replacing its pixels below keeps the two
  // dimensions in step.
  auto b = std::make_unique<gp::TGPBitmap>(W, H);
  *b->Pixels() = r;
  return b;
}

// cairo painting an opaque premultiplied surface scaled into a W x H surface with GOOD.
void CairoScale(const std::vector<uint8_t>& Src, int SW, int SH, int W, int H, double X, double Y,
                double DW, double DH) {
  std::vector<uint8_t> dst(size_t{4} * W * H, 0);
  // cairo works on the caller's memory without copying it, so Src and dst must outlive the
  // surfaces. The const_cast is for the signature; the source is just read. Opaque pixels are the
  // same premultiplied or not, so the photo's bytes can be used as they are.
  cairo_surface_t* s = cairo_image_surface_create_for_data(const_cast<uint8_t*>(Src.data()),
                                                           CAIRO_FORMAT_ARGB32, SW, SH, SW * 4);
  cairo_surface_t* d =
      cairo_image_surface_create_for_data(dst.data(), CAIRO_FORMAT_ARGB32, W, H, W * 4);
  cairo_t* c = cairo_create(d);
  cairo_rectangle(c, X, Y, DW, DH);
  // The clip is set before the translation and scaling, so its rectangle is in target pixels.
  cairo_clip(c);
  cairo_translate(c, X, Y);
  // Maps source pixels to target pixels: 1000 / 4000 = 0.25 for the quarter-size case.
  cairo_scale(c, DW / SW, DH / SH);
  cairo_set_source_surface(c, s, 0, 0);
  cairo_pattern_set_filter(cairo_get_source(c), CAIRO_FILTER_GOOD);
  // Repeats the edge pixels outside the source, so the filter does not blend the border with
  // transparency.
  cairo_pattern_set_extend(cairo_get_source(c), CAIRO_EXTEND_PAD);
  cairo_paint(c);
  cairo_destroy(c);
  cairo_surface_destroy(d);
  cairo_surface_destroy(s);
  benchmark::DoNotOptimize(dst.data());
}

void BM_ResizeQuarter(benchmark::State& S) {
  auto img = PhotoBitmap(4000, 3000);
  // Copied before the timing starts, so the baseline is not charged for fetching the pixels.
  const std::vector<uint8_t> src = img->Pixels()->Pixels;
  Compare(S, [&] {
    gp::TGPBitmap b(1000, 750);
    gp::TGPGraphics g(&b);
    return g.DrawImage(img.get(), 0, 0, 1000, 750);
  }, [&] { CairoScale(src, 4000, 3000, 1000, 750, 0, 0, 1000, 750); });
}
BENCHMARK(BM_ResizeQuarter)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_FillCrop(benchmark::State& S) {
  auto img = PhotoBitmap(4000, 3000);
  const std::vector<uint8_t> src = img->Pixels()->Pixels;
  Compare(S, [&] { return gu::MakeFillCropImage(img.get(), 800, 800)->GetWidth(); },
          [&] { CairoScale(src, 4000, 3000, 800, 800, -133, 0, 1066, 800); });
}
BENCHMARK(BM_FillCrop)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_Thumbnail(benchmark::State& S) {
  auto img = PhotoBitmap(4000, 3000);
  const std::vector<uint8_t> src = img->Pixels()->Pixels;
  // The thumbnail is a new object owned by the caller; the unique_ptr frees it in every run.
  Compare(S, [&] { return std::unique_ptr<gp::TGPImage>(img->GetThumbnailImage(160, 120))->GetWidth(); },
          [&] { CairoScale(src, 4000, 3000, 160, 120, 0, 0, 160, 120); });
}
BENCHMARK(BM_Thumbnail)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

// Stops after the header: without jpeg_start_decompress no pixels are decoded, and destroying the
// object at this point is allowed.
int HeaderDirect(const std::string& F) {
  jpeg_decompress_struct c;
  jpeg_error_mgr e;
  c.err = jpeg_std_error(&e);
  jpeg_create_decompress(&c);
  jpeg_mem_src(&c, reinterpret_cast<const unsigned char*>(F.data()), F.size());
  jpeg_read_header(&c, TRUE);
  const int w = static_cast<int>(c.image_width);
  jpeg_destroy_decompress(&c);
  return w;
}

// Header-only sizes: the codec's header read from memory, and GPImageSize from a file (which
// reads the file's bytes), both against jpeg_read_header on the bytes in memory.
void BM_ImageHeader(benchmark::State& S) {
  const int mp = static_cast<int>(S.range(0));
  // An argument other than 1 or 12 means 8000 x 6250, which is 50 million pixels.
  const int w = mp == 1 ? 1000 : mp == 12 ? 4000 : 8000, h = mp == 1 ? 1000 : mp == 12 ? 3000 : 6250;
  const std::string& f = Jpeg(w, h);
  Compare(S, [&] {
    gp::TImageHeader hd;
    gp::ReadImageHeader(reinterpret_cast<const uint8_t*>(f.data()), f.size(), &hd);
    return hd.Width;
  }, [&] { return HeaderDirect(f); });
}
BENCHMARK(BM_ImageHeader)->Arg(1)->Arg(12)->Arg(50)->UseManualTime()->Unit(benchmark::kMicrosecond);

void BM_GPImageSizeFile(benchmark::State& S) {
  const int mp = static_cast<int>(S.range(0));
  const int w = mp == 1 ? 1000 : 8000, h = mp == 1 ? 1000 : 6250;
  const std::string& f = Jpeg(w, h);
  // The returned folder is ignored; the call is made for the B: drive, which the names below use,
  // so it has to come before the file is written.
  zuv::bench::ScratchDrive('B');
  const std::string name = "B:\\size" + std::to_string(mp) + ".jpg";
  zuv::win::WriteWholeFileA(name.c_str(), f.data(), f.size());
  Compare(S, [&] { return gu::GPImageSize(name).cx; }, [&] { return HeaderDirect(f); });
}
BENCHMARK(BM_GPImageSizeFile)->Arg(1)->Arg(50)->UseManualTime()->Unit(benchmark::kMicrosecond);

// The filters on 6000 x 4000 pixels against plain loops of the same formulas.
struct Filters : benchmark::Fixture {};
// Built once and copied by the filters that change pixels in place. One copy takes 6000 * 4000 * 4
// = 96,000,000 bytes.
gp::TRaster& Big() {
  static gp::TRaster r = Photo(6000, 4000);
  return r;
}
// A view, not a copy: Scan0 points into R, so R must stay alive and keep its size while the result
// is in use. Rows follow each other without padding.
gu::TBitmapData DataOf(gp::TRaster& R) {
  gu::TBitmapData d;
  d.Width = static_cast<uint32_t>(R.Width);
  d.Height = static_cast<uint32_t>(R.Height);
  d.Stride = R.Width * 4;
  d.Scan0 = R.Pixels.data();
  return d;
}

void BM_FilterGrey(benchmark::State& S) {
  // Each side changes its own copy, so neither works on the other's output.
  gp::TRaster a = Big(), b = Big();
  Compare(S, [&] { gu::GrayKernel(DataOf(a)); }, [&] {
    uint8_t* p = b.Pixels.data();
    const size_t n = b.Pixels.size();
    for (size_t i = 0; i < n; i += 4) {
      // The weights add up to 1024, so adding 512 and shifting by 10 is a rounded division. White
      // stays 255, and a pixel that is already grey keeps its value, so later runs over the same
      // raster change nothing.
      const uint8_t g = static_cast<uint8_t>((117 * p[i] + 601 * p[i + 1] + 306 * p[i + 2] + 512) >> 10);
      p[i] = p[i + 1] = p[i + 2] = g;
    }
  });
}
BENCHMARK(BM_FilterGrey)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_FilterInvert(benchmark::State& S) {
  gp::TRaster a = Big(), b = Big();
  Compare(S, [&] { gu::InvertKernel(DataOf(a)); }, [&] {
    uint32_t* p = reinterpret_cast<uint32_t*>(b.Pixels.data());
    const size_t n = b.Pixels.size() / 4;
    // On a little-endian host the mask flips blue, green and red and leaves alpha, the top byte,
    // unchanged.
    for (size_t i = 0; i < n; ++i) p[i] ^= 0x00FFFFFF;
  });
}
BENCHMARK(BM_FilterInvert)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_FilterTwoValues(benchmark::State& S) {
  gp::TRaster a = Big(), b = Big();
  Compare(S, [&] { gu::TwoValuesKernel(DataOf(a), 128); }, [&] {
    uint8_t* p = b.Pixels.data();
    const size_t n = b.Pixels.size();
    for (size_t i = 0; i < n; i += 4) {
      // Tests the first byte alone and writes the result to all three colours. The comparison is
      // strict: 128 gives 0 and 129 gives 255.
      const uint8_t v = p[i] > 128 ? 255 : 0;
      p[i] = p[i + 1] = p[i + 2] = v;
    }
  });
}
BENCHMARK(BM_FilterTwoValues)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_FilterBrightnessContrast(benchmark::State& S) {
  gp::TRaster a = Big(), b = Big();
  Compare(S, [&] { gu::BrightnessContrastKernel(DataOf(a), 10, 100, 128); }, [&] {
    uint8_t* p = b.Pixels.data();
    const size_t n = b.Pixels.size();
    // Integer arithmetic gives 65025 / 155 - 255 = 419 - 255 = 164. A byte of 100 becomes v = 110,
    // then 110 + (-18 * 164) / 255 = 110 - 11 = 99, so values below 128 are pushed down and those
    // above it up.
    const int32_t k = 65025 / (255 - 100) - 255;
    for (size_t i = 0; i < n; i += 4)
      for (int c = 0; c < 3; ++c) {
        int32_t v = p[i + c] + 10;
        if (v < 0) v = 0;
        p[i + c] = static_cast<uint8_t>(std::clamp(v + (v - 128) * k / 255, 0, 255));
      }
  });
}
BENCHMARK(BM_FilterBrightnessContrast)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_FilterHistogram(benchmark::State& S) {
  gp::TRaster a = Big();
  gu::TGraySums sa, sb;
  Compare(S, [&] { gu::SumGrayKernel(DataOf(a), sa); }, [&] {
    // The loop adds to the counts, so they are cleared in every run; otherwise the comparison
    // after the timing would see the sum of several passes.
    sb.fill(0);
    const uint8_t* p = a.Pixels.data();
    const size_t n = a.Pixels.size();
    for (size_t i = 0; i < n; i += 4) ++sb[(117 * p[i] + 601 * p[i + 1] + 306 * p[i + 2] + 512) >> 10];
  });
  if (sa != sb) S.SkipWithError("histograms differ");
}
BENCHMARK(BM_FilterHistogram)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

// The padded form of the grey and solid reliefs: a bordered copy and direct neighbour reads.
struct Padded {
  // R is the border on the left and top. The right and bottom get R + 1, because S also reads the
  // next column and row. A 1000-pixel row with R = 3 gives bw = 1007.
  int64_t R, bw;
  std::vector<uint8_t> px;
  Padded(const gp::TRaster& I, int64_t Rad, bool Grey) : R(Rad), bw(I.Width + 2 * Rad + 1) {
    const int64_t bh = I.Height + 2 * Rad + 1;
    px.resize(static_cast<size_t>(bw * bh * 4));
    for (int64_t y = 0; y < bh; ++y)
      for (int64_t x = 0; x < bw; ++x) {
        // Clamping repeats the edge pixels in the border: with R = 3, columns 0 to 3 of the copy
        // all come from column 0 of the image.
        const uint8_t* s = I.Row(static_cast<int>(std::clamp<int64_t>(y - R, 0, I.Height - 1))) +
                           4 * std::clamp<int64_t>(x - R, 0, I.Width - 1);
        uint8_t* d = &px[static_cast<size_t>((y * bw + x) * 4)];
        std::memcpy(d, s, 4);
        // Converting here lets the solid relief sample a single channel instead of computing a
        // grey level at each read.
        if (Grey) d[0] = d[1] = d[2] = static_cast<uint8_t>(gu::GrayLevel(s[0], s[1], s[2]));
      }
  }
  // Bilinear sample of channel c at a 16.16 fixed-point position in the bordered copy. The
  // fractions are cut to 8 bits and the weights sum to 255 * 255 = 65025, but the shift divides by
  // 65536, so even a whole position loses a little: 200 gives 198.
  uint32_t S(int64_t X, int64_t Y, int c) const {
    const int64_t ix = X >> 16, iy = Y >> 16;
    const uint32_t fx = static_cast<uint32_t>((X & 0xFFFF) >> 8), fy = static_cast<uint32_t>((Y & 0xFFFF) >> 8);
    const uint8_t* p = &px[static_cast<size_t>((iy * bw + ix) * 4 + c)];
    const uint8_t* q = p + bw * 4;
    return (p[0] * (255 - fx) * (255 - fy) + p[4] * fx * (255 - fy) + q[0] * (255 - fx) * fy + q[4] * fx * fy) >> 16;
  }
};

void PaddedSolid(gp::TRaster& I, uint32_t D) {
  const int64_t R = (D + 1) >> 1;
  const Padded b(I, R, true);
  const auto t = static_cast<float>(30.0L * std::numbers::pi_v<long double> / 180);
  // One pixel's step along the 30-degree direction in 16.16 form: dx = 56756 and dy = 32768.
  const int64_t dx = zuv::rtl::Round(std::cos(static_cast<long double>(t)) * 65536),
                dy = zuv::rtl::Round(std::sin(static_cast<long double>(t)) * 65536);
  // For D = 5 the samples at -2 to 2 are averaged and the one at 3 is subtracted. k1 always equals
  // R, and a step is at most one pixel long, so the samples stay inside the border. D must be at
  // least 1, as it is the divisor.
  const int64_t k0 = -static_cast<int64_t>(D >> 1), k1 = D + k0;
  for (int y = 0; y < I.Height; ++y) {
    uint8_t* p = I.Row(y);
    for (int x = 0; x < I.Width; ++x, p += 4) {
      const int64_t X = (x + R) << 16, Y = (y + R) << 16;
      int64_t s = 0;
      for (int64_t k = k0; k < k1; ++k) s += b.S(X + k * dx, Y + k * dy, 0);
      const int64_t v = s / D - b.S(X + k1 * dx, Y + k1 * dy, 0);
      // On an even surface the average and the last sample are equal, which leaves the middle grey
      // 0x80.
      p[0] = p[1] = p[2] = static_cast<uint8_t>(std::clamp<int64_t>(0x80 + v, 0, 255));
    }
  }
}

void BM_SolidRelief(benchmark::State& S) {
  const uint32_t depth = static_cast<uint32_t>(S.range(0));
  gp::TRaster a = Photo(1000, 1000), b = a;
  Compare(S, [&] { gu::SolidSculptureKernel(DataOf(a), 30, depth, 0xFF808080, nullptr); },
          [&] { PaddedSolid(b, depth); });
}
BENCHMARK(BM_SolidRelief)->Arg(1)->Arg(5)->Arg(20)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

void PaddedGrey(gp::TRaster& I, uint32_t D) {
  const int64_t R = (D + 1) >> 1;
  const Padded b(I, R, false);
  const auto t = static_cast<float>(30.0L * std::numbers::pi_v<long double> / 180);
  // Half the depth in 16.16 form. For D = 5 this is 163840, or 2.5 pixels, which the border of R =
  // 3 covers on both sides.
  const int64_t h = int64_t{D} * 32768;
  const int64_t dx = zuv::rtl::Round(std::cos(static_cast<long double>(t)) * h),
                dy = zuv::rtl::Round(std::sin(static_cast<long double>(t)) * h);
  for (int y = 0; y < I.Height; ++y) {
    uint8_t* p = I.Row(y);
    for (int x = 0; x < I.Width; ++x, p += 4) {
      const int64_t X = (x + R) << 16, Y = (y + R) << 16;
      for (int c = 0; c < 3; ++c) {
        // The samples are cast to signed so that their difference can go below zero. Multiplying
        // by 128 and shifting by 7 leaves it as it is, and an even area comes out as 128.
        const int32_t v = ((static_cast<int32_t>(b.S(X - dx, Y - dy, c)) - static_cast<int32_t>(b.S(X + dx, Y + dy, c))) * 128 >> 7) + 128;
        p[c] = static_cast<uint8_t>(std::clamp(v, 0, 255));
      }
    }
  }
}

void BM_GreyRelief(benchmark::State& S) {
  const uint32_t depth = static_cast<uint32_t>(S.range(0));
  gp::TRaster a = Photo(2000, 2000), b = a;
  Compare(S, [&] { gu::GraySculptureKernel(DataOf(a), 30, depth, 100); },
          [&] { PaddedGrey(b, depth); });
}
BENCHMARK(BM_GreyRelief)->Arg(1)->Arg(5)->Arg(20)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_FontPoolHit(benchmark::State& S) {
  // The small bitmap just supplies a canvas for the drawer; declared first, it is also destroyed
  // last.
  zuv::vcl::TBitmap bmp;
  bmp.SetWidth(4);
  bmp.SetHeight(4);
  zuv::GDIPDrawer::TGDIPDrawer d(bmp.Canvas());
  // Fills the pool with sizes 10 to 13 beforehand, so the timed request for size 13 asks for a
  // font already requested once.
  for (int i = 0; i < 4; ++i) d.GetFontPool()->Font(u"DejaVu Sans", 10 + i, 0);
  Compare(S, [&] { return d.GetFontPool()->Font(u"DejaVu Sans", 13, 0); }, [&] {
    gp::TGPFontFamily fam(u"DejaVu Sans");
    gp::TGPFont f(&fam, 13, 0, gp::UnitPixel);
    return fam.FontFile().size();  // the family resolved through fontconfig
  });
}
BENCHMARK(BM_FontPoolHit)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace
