// The GDI+ stand-in's codecs on Linux: PNG through libpng, JPEG through libjpeg-turbo, GIF
// through giflib.
#include <algorithm>
#include <csetjmp>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "zuvedazaro/platform/gdiplus/codecs_internal.h"
#include "zuvedazaro/platform/rtl/exceptions.h"

// After the platform's headers: jpeglib.h defines TRUE and FALSE as macros only when they are
// not defined, and it needs size_t and FILE declared before it.
#include <gif_lib.h>
#include <png.h>
#include <cstdio>
#include <jpeglib.h>

namespace zuv::gdiplus {

namespace {

// ---------------------------------------------------------------- PNG

struct PngInput {
  // Read cursor over the caller's bytes, which are borrowed and must outlive the decode. pos never
  // passes size, so size - pos cannot wrap.
  const uint8_t* data;
  size_t size;
  size_t pos;
};

void PngReadData(png_structp Png, png_bytep Out, size_t Count) {
  auto* in = static_cast<PngInput*>(png_get_io_ptr(Png));
  // png_error does not return: it ends in PngFail and jumps back to the setjmp, so the copy below
  // runs only when enough bytes are left.
  if (Count > in->size - in->pos) png_error(Png, "truncated");
  std::memcpy(Out, in->data + in->pos, Count);
  in->pos += Count;
}
// libpng requires that an error handler never return. The jump lands in the setjmp of whichever
// Run function is active, whose job still holds GenericError.
[[noreturn]] void PngFail(png_structp Png, png_const_charp) { png_longjmp(Png, 1); }
void PngQuiet(png_structp, png_const_charp) {}

// Owns the libpng handles for one decode; the destructor releases them on each way out of
// DecodePng, including after an error jump. status starts as GenericError, so a path that sets
// nothing counts as a failure.
struct PngDecodeJob {
  png_structp png = nullptr;
  png_infop info = nullptr;
  PngInput input{};
  bool header_only = false;
  TRaster* out = nullptr;
  TImageHeader header;
  std::vector<png_bytep> rows;
  Status status = GenericError;
  ~PngDecodeJob() {
    if (png) png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
  }
};

// Everything between setjmp and the library's error jump lives in the job, so nothing with a
// destructor is skipped and no local changes value across the jump.
void RunPngDecode(PngDecodeJob* J) {
  if (setjmp(png_jmpbuf(J->png))) return;
  // These limits bound each side on its own; the product of the sides is checked by WithinLimit
  // once the header is read.
  const uint64_t limit = std::min<uint64_t>(win::MaxImagePixels(), 0x7FFFFFFF);
  png_set_user_limits(J->png, static_cast<uint32_t>(limit), static_cast<uint32_t>(limit));
  // Caps what libpng may allocate for a single chunk at 8 MiB, so a large ancillary chunk cannot
  // exhaust memory.
  png_set_chunk_malloc_max(J->png, 8u << 20);
  png_set_read_fn(J->png, &J->input, PngReadData);
  png_read_info(J->png, J->info);
  png_uint_32 w = 0, h = 0;
  int depth = 0, colour = 0, interlace = 0;
  png_get_IHDR(J->png, J->info, &w, &h, &depth, &colour, &interlace, nullptr, nullptr);
  // A tRNS chunk gives transparency to images whose colour type has no alpha channel, so it counts
  // as alpha too.
  const bool trns = png_get_valid(J->png, J->info, PNG_INFO_tRNS) != 0;
  const bool alpha = (colour & PNG_COLOR_MASK_ALPHA) != 0 || trns;
  J->header.Kind = TImageKind::Png;
  J->header.Width = static_cast<int32_t>(std::min<png_uint_32>(w, INT32_MAX));
  J->header.Height = static_cast<int32_t>(std::min<png_uint_32>(h, INT32_MAX));
  J->header.PixelFormat = alpha ? PixelFormat32bppARGB : PixelFormat24bppRGB;
  if (!WithinLimit(w, h)) {
    J->status = OutOfMemory;
    return;
  }
  if (J->header_only) {
    J->status = Ok;
    return;
  }
  // The transforms bring every colour type and depth to four 8-bit channels in B, G, R, A order. A
  // 2-bit palette image without tRNS, for example, becomes RGB, then BGR, then gains a 0xFF byte,
  // so 100 pixels take 400 bytes.
  if (depth == 16) png_set_strip_16(J->png);
  if (colour == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(J->png);
  if (colour == PNG_COLOR_TYPE_GRAY && depth < 8) png_set_expand_gray_1_2_4_to_8(J->png);
  if (trns) png_set_tRNS_to_alpha(J->png);
  if (colour == PNG_COLOR_TYPE_GRAY || colour == PNG_COLOR_TYPE_GRAY_ALPHA)
    png_set_gray_to_rgb(J->png);
  png_set_bgr(J->png);
  if (!alpha) png_set_filler(J->png, 0xFF, PNG_FILLER_AFTER);
  // Has to come before png_read_update_info, which fixes the row layout; with it on, libpng merges
  // the Adam7 passes into full rows.
  png_set_interlace_handling(J->png);
  png_read_update_info(J->png, J->info);
  // libpng writes rows of its own computed length into the raster, so any length other than 4 * w
  // would overrun or misplace them. The status stays GenericError.
  if (png_get_rowbytes(J->png, J->info) != static_cast<size_t>(w) * 4) return;
  const Status s = AllocateRaster(w, h, J->out);
  if (s != Ok) {
    J->status = s;
    return;
  }
  J->rows.resize(h);
  // The row pointers lead straight into the raster, so its pixel vector must not be resized until
  // the image is read.
  for (png_uint_32 y = 0; y < h; ++y) J->rows[y] = J->out->Row(static_cast<int32_t>(y));
  png_read_image(J->png, J->rows.data());
  J->status = Ok;
}

}  // namespace

Status DecodePng(const uint8_t* Data, size_t Size, TRaster* Out, TImageHeader* Header,
                 bool HeaderOnly) {
  // The size from the first chunk (IHDR) is checked before libpng reads on to the pixels.
  if (Size >= 24 && std::memcmp(Data + 12, "IHDR", 4) == 0) {
    // PNG integers are big-endian: the bytes 00 00 01 00 give 256.
    auto be32 = [&](size_t At) {
      return uint32_t{Data[At]} << 24 | uint32_t{Data[At + 1]} << 16 |
             uint32_t{Data[At + 2]} << 8 | Data[At + 3];
    };
    const uint32_t w = be32(16), h = be32(20);
    // Reports OutOfMemory for a side that libpng's user limits would otherwise turn into a general
    // error. Zero sides and sides above 0x7FFFFFFF are left for libpng to refuse.
    if (w > 0 && h > 0 && w <= 0x7FFFFFFF && h <= 0x7FFFFFFF && !WithinLimit(w, h)) {
      if (Header) *Header = TImageHeader{TImageKind::Png, static_cast<int32_t>(w),
                                         static_cast<int32_t>(h), PixelFormat32bppARGB};
      return OutOfMemory;
    }
  }
  // Every chunk must lie inside the data: a file cut short, or a chunk claiming more bytes
  // than there are, fails here before libpng allocates for it. The headers need the chunks
  // before the first IDAT only (they may come from the first bytes of a file).
  for (size_t at = 8;;) {
    // A chunk takes 12 bytes besides its payload: length, type and CRC. The PNG signature test
    // ensured Size is at least 8, and the length check below keeps at within Size after each step,
    // so the subtraction cannot wrap. With 67 bytes left, a payload may have at most 55.
    if (Size - at < 12) return GenericError;
    if (HeaderOnly && std::memcmp(Data + at + 4, "IDAT", 4) == 0) break;
    const uint32_t len = uint32_t{Data[at]} << 24 | uint32_t{Data[at + 1]} << 16 |
                         uint32_t{Data[at + 2]} << 8 | Data[at + 3];
    if (len > Size - at - 12) return GenericError;
    if (std::memcmp(Data + at + 4, "IEND", 4) == 0) break;
    at += size_t{len} + 12;
  }
  PngDecodeJob job;
  job.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, PngFail, PngQuiet);
  if (!job.png) return OutOfMemory;
  job.info = png_create_info_struct(job.png);
  if (!job.info) return OutOfMemory;
  job.input = PngInput{Data, Size, 0};
  job.header_only = HeaderOnly;
  job.out = Out;
  RunPngDecode(&job);
  // Copied whatever the status, so an oversized image still reports its dimensions; if libpng
  // failed before the header was read, this is an empty header.
  if (Header) *Header = job.header;
  if (job.status != Ok && Out) *Out = TRaster{};
  return job.status;
}

namespace {

// Owns the write handles in the same way as the decode job. image and out are borrowed from
// EncodePng's caller.
struct PngEncodeJob {
  png_structp png = nullptr;
  png_infop info = nullptr;
  const TRaster* image = nullptr;
  bool alpha = false;
  std::string* out = nullptr;
  std::vector<uint8_t> row;
  Status status = GenericError;
  ~PngEncodeJob() {
    if (png) png_destroy_write_struct(&png, info ? &info : nullptr);
  }
};

// The io pointer is the output string itself, so the file grows by appending and needs no separate
// flush.
void PngWriteData(png_structp Png, png_bytep Data, size_t Count) {
  static_cast<std::string*>(png_get_io_ptr(Png))->append(reinterpret_cast<const char*>(Data),
                                                         Count);
}
void PngFlush(png_structp) {}

void RunPngEncode(PngEncodeJob* J) {
  if (setjmp(png_jmpbuf(J->png))) return;
  const TRaster& im = *J->image;
  png_set_write_fn(J->png, J->out, PngWriteData, PngFlush);
  png_set_compression_level(J->png, 6);
  png_set_IHDR(J->png, J->info, static_cast<png_uint_32>(im.Width),
               static_cast<png_uint_32>(im.Height), 8,
               J->alpha ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  // 3780 pixels a metre is 96 DPI: 96 / 0.0254 = 3779.5, rounded up.
  png_set_pHYs(J->png, J->info, 3780, 3780, PNG_RESOLUTION_METER);
  png_write_info(J->png, J->info);
  // The row transforms follow png_write_info, because libpng learns the colour type when it writes
  // the header and png_set_filler depends on it. When writing, the filler setting drops the fourth
  // byte of each pixel instead of adding one.
  png_set_bgr(J->png);
  if (!J->alpha) png_set_filler(J->png, 0, PNG_FILLER_AFTER);
  for (int32_t y = 0; y < im.Height; ++y)
    png_write_row(J->png, const_cast<png_bytep>(im.Row(y)));
  png_write_end(J->png, nullptr);
  J->status = Ok;
}

// ---------------------------------------------------------------- JPEG

struct JpegError {
  // mgr must stay the first member: libjpeg hands back only a pointer to it, and JpegFail casts
  // that pointer to the whole JpegError to find the jump buffer.
  jpeg_error_mgr mgr;
  std::jmp_buf jump;
};
[[noreturn]] void JpegFail(j_common_ptr C) {
  std::longjmp(reinterpret_cast<JpegError*>(C->err)->jump, 1);
}
// The library's default handlers print to stderr; these two keep warnings and messages silent.
void JpegQuiet(j_common_ptr) {}
void JpegQuietMessage(j_common_ptr, int) {}
// Refuses files with more scans than MaxJpegScans while the decoder swallows them.
void JpegProgress(j_common_ptr C) {
  // The cast to a decompressor is valid only when the flag says so. The jump leaves the job's
  // status at GenericError.
  if (C->is_decompressor &&
      reinterpret_cast<j_decompress_ptr>(C)->input_scan_number > MaxJpegScans)
    JpegFail(C);
}

struct JpegDecodeJob {
  jpeg_decompress_struct cinfo{};
  JpegError err{};
  jpeg_progress_mgr progress{};
  // Becomes true only after jpeg_create_decompress has returned, so the destructor does not
  // destroy a structure that was never set up.
  bool created = false;
  const uint8_t* data = nullptr;
  size_t size = 0;
  bool header_only = false;
  TRaster* out = nullptr;
  TImageHeader header;
  std::vector<uint8_t> cmyk;
  Status status = GenericError;
  ~JpegDecodeJob() {
    if (created) jpeg_destroy_decompress(&cinfo);
  }
};

void RunJpegDecode(JpegDecodeJob* J) {
  // The error manager and the jump target must both be in place before the first library call that
  // can fail, which is the create call itself.
  J->cinfo.err = jpeg_std_error(&J->err.mgr);
  J->err.mgr.error_exit = JpegFail;
  J->err.mgr.output_message = JpegQuiet;
  J->err.mgr.emit_message = JpegQuietMessage;
  if (setjmp(J->err.jump)) return;
  jpeg_create_decompress(&J->cinfo);
  J->created = true;
  // Attached after jpeg_create_decompress, because that call clears the structure except for its
  // error manager and client data.
  J->progress.progress_monitor = JpegProgress;
  J->cinfo.progress = &J->progress;
  // The source reads from the caller's buffer without copying it, so the data must stay alive
  // until decoding ends.
  jpeg_mem_src(&J->cinfo, J->data, static_cast<unsigned long>(J->size));
  jpeg_read_header(&J->cinfo, TRUE);
  J->header.Kind = TImageKind::Jpeg;
  J->header.Width = static_cast<int32_t>(J->cinfo.image_width);
  J->header.Height = static_cast<int32_t>(J->cinfo.image_height);
  J->header.PixelFormat = PixelFormat24bppRGB;
  if (!WithinLimit(J->cinfo.image_width, J->cinfo.image_height)) {
    J->status = OutOfMemory;
    return;
  }
  if (J->header_only) {
    J->status = Ok;
    return;
  }
  const bool cmyk = J->cinfo.jpeg_color_space == JCS_CMYK || J->cinfo.jpeg_color_space == JCS_YCCK;
  // libjpeg does not convert CMYK to RGB, so such images arrive as C, M, Y, K and are converted
  // below; YCCK is reduced to CMYK by the library. Everything else comes out directly as B, G, R
  // with an opaque fourth byte.
  J->cinfo.out_color_space = cmyk ? JCS_CMYK : JCS_EXT_BGRA;
  // For a file with several scans this call takes in all of them, which is when JpegProgress
  // counts scans.
  jpeg_start_decompress(&J->cinfo);
  const int32_t w = static_cast<int32_t>(J->cinfo.output_width);
  const int32_t h = static_cast<int32_t>(J->cinfo.output_height);
  const Status s = AllocateRaster(w, h, J->out);
  if (s != Ok) {
    J->status = s;
    return;
  }
  // Adobe's files store CMYK inverted (255 is no ink).
  const bool inverted = J->cinfo.saw_Adobe_marker;
  while (J->cinfo.output_scanline < J->cinfo.output_height) {
    uint8_t* row = J->out->Row(static_cast<int32_t>(J->cinfo.output_scanline));
    JSAMPROW rows[1] = {row};
    if (jpeg_read_scanlines(&J->cinfo, rows, 1) != 1) break;
    if (cmyk) {
      // In place: the row holds C, M, Y, K; becomes B, G, R, A.
      for (int32_t x = 0; x < w; ++x) {
        uint8_t* p = row + 4 * x;
        uint32_t c = p[0], m = p[1], yy = p[2], k = p[3];
        if (!inverted) c = 255 - c, m = 255 - m, yy = 255 - yy, k = 255 - k;
        p[2] = static_cast<uint8_t>((c * k + 127) / 255);
        p[1] = static_cast<uint8_t>((m * k + 127) / 255);
        p[0] = static_cast<uint8_t>((yy * k + 127) / 255);
        p[3] = 255;
      }
    }
  }
  // Abort drops the decoder's state without reading on to the end marker, and is also valid if the
  // loop stopped early.
  jpeg_abort_decompress(&J->cinfo);
  J->status = Ok;
}

}  // namespace

Status DecodeJpeg(const uint8_t* Data, size_t Size, TRaster* Out, TImageHeader* Header,
                  bool HeaderOnly) {
  // The job is on the heap and reached by pointer, so what it holds stays defined after a longjmp,
  // and the destructor runs here on the normal return path.
  auto job = std::make_unique<JpegDecodeJob>();
  job->data = Data;
  job->size = Size;
  job->header_only = HeaderOnly;
  job->out = Out;
  RunJpegDecode(job.get());
  if (Header) *Header = job->header;
  if (job->status != Ok && Out) *Out = TRaster{};
  return job->status;
}

namespace {

struct JpegEncodeJob {
  jpeg_compress_struct cinfo{};
  JpegError err{};
  bool created = false;
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  const TRaster* image = nullptr;
  int quality = 75;
  Status status = GenericError;
  ~JpegEncodeJob() {
    if (created) jpeg_destroy_compress(&cinfo);
    // jpeg_mem_dest allocates this buffer with malloc and leaves its release to the caller. The
    // compressor is destroyed first, since it may still refer to the buffer.
    std::free(buffer);
  }
};

void RunJpegEncode(JpegEncodeJob* J) {
  J->cinfo.err = jpeg_std_error(&J->err.mgr);
  J->err.mgr.error_exit = JpegFail;
  J->err.mgr.output_message = JpegQuiet;
  J->err.mgr.emit_message = JpegQuietMessage;
  if (setjmp(J->err.jump)) return;
  jpeg_create_compress(&J->cinfo);
  J->created = true;
  // The library stores the final address and length through these pointers when compression
  // finishes, so EncodeJpeg reads them only after an Ok status.
  jpeg_mem_dest(&J->cinfo, &J->buffer, &J->size);
  J->cinfo.image_width = static_cast<JDIMENSION>(J->image->Width);
  J->cinfo.image_height = static_cast<JDIMENSION>(J->image->Height);
  J->cinfo.input_components = 4;
  // The fourth byte is skipped as padding. The input colour space must be set before
  // jpeg_set_defaults, which picks the file's colour space from it.
  J->cinfo.in_color_space = JCS_EXT_BGRX;
  jpeg_set_defaults(&J->cinfo);
  // TRUE keeps the quantisation values within the 8-bit range that baseline JPEG allows. Quality,
  // sampling and density all follow jpeg_set_defaults, which would overwrite them.
  jpeg_set_quality(&J->cinfo, J->quality, TRUE);
  // 4:2:0: the luma plane at twice the chroma resolution both ways.
  J->cinfo.comp_info[0].h_samp_factor = 2;
  J->cinfo.comp_info[0].v_samp_factor = 2;
  J->cinfo.comp_info[1].h_samp_factor = J->cinfo.comp_info[1].v_samp_factor = 1;
  J->cinfo.comp_info[2].h_samp_factor = J->cinfo.comp_info[2].v_samp_factor = 1;
  J->cinfo.write_JFIF_header = TRUE;
  J->cinfo.JFIF_major_version = 1;
  J->cinfo.JFIF_minor_version = 1;
  J->cinfo.density_unit = 1;
  J->cinfo.X_density = 96;
  J->cinfo.Y_density = 96;
  jpeg_start_compress(&J->cinfo, TRUE);
  // jpeg_write_scanlines advances next_scanline, so the loop has no counter of its own.
  while (J->cinfo.next_scanline < J->cinfo.image_height) {
    JSAMPROW rows[1] = {
        const_cast<JSAMPROW>(J->image->Row(static_cast<int32_t>(J->cinfo.next_scanline)))};
    jpeg_write_scanlines(&J->cinfo, rows, 1);
  }
  jpeg_finish_compress(&J->cinfo);
  J->status = Ok;
}

// ---------------------------------------------------------------- GIF

struct GifInput {
  const uint8_t* data;
  size_t size;
  size_t pos;
};

int GifReadData(GifFileType* Gif, GifByteType* Out, int Count) {
  auto* in = static_cast<GifInput*>(Gif->UserData);
  // Near the end fewer bytes than asked are handed over, and giflib treats the short count as a
  // read error. A negative Count is taken as 0.
  const size_t n = std::min(static_cast<size_t>(std::max(Count, 0)), in->size - in->pos);
  std::memcpy(Out, in->data + in->pos, n);
  in->pos += n;
  return static_cast<int>(n);
}

// Lets a unique_ptr close the giflib handle on each return of DecodeGif.
struct GifCloser {
  void operator()(GifFileType* G) const noexcept {
    int err = 0;
    DGifCloseFile(G, &err);
  }
};

}  // namespace

// Opening reads the screen descriptor, which is enough for the header. The loop then steps through
// records, remembering the transparent index from extensions, until the first image has been drawn
// onto a raster of the whole screen size.
Status DecodeGif(const uint8_t* Data, size_t Size, TRaster* Out, TImageHeader* Header,
                 bool HeaderOnly) {
  GifInput input{Data, Size, 0};
  int err = 0;
  std::unique_ptr<GifFileType, GifCloser> gif(DGifOpen(&input, GifReadData, &err));
  if (!gif) return err == D_GIF_ERR_NOT_ENOUGH_MEM ? OutOfMemory : GenericError;
  TImageHeader h;
  h.Kind = TImageKind::Gif;
  h.Width = gif->SWidth;
  h.Height = gif->SHeight;
  h.PixelFormat = PixelFormat32bppARGB;
  if (Header) *Header = h;
  if (!WithinLimit(gif->SWidth, gif->SHeight)) return OutOfMemory;
  if (HeaderOnly) return Ok;
  // -1 matches no palette index, so without a graphics control block every drawn pixel is opaque.
  int transparent = -1;
  for (;;) {
    GifRecordType type;
    if (DGifGetRecordType(gif.get(), &type) == GIF_ERROR) return GenericError;
    if (type == TERMINATE_RECORD_TYPE) return GenericError;  // no image at all
    if (type == EXTENSION_RECORD_TYPE) {
      int code = 0;
      GifByteType* ext = nullptr;
      if (DGifGetExtension(gif.get(), &code, &ext) == GIF_ERROR) return GenericError;
      // ext[0] is the block's length, so 4 or more makes ext[4] readable. Bit 0 of the packed byte
      // says whether ext[4], the transparent index, is in use; a later control block replaces an
      // earlier one.
      if (code == GRAPHICS_EXT_FUNC_CODE && ext && ext[0] >= 4)
        transparent = (ext[1] & 1) ? ext[4] : -1;
      // An extension may span several sub-blocks, and they must all be consumed before giflib can
      // read the next record type. A null ext marks the last one.
      while (ext) {
        if (DGifGetExtensionNext(gif.get(), &ext) == GIF_ERROR) return GenericError;
      }
      continue;
    }
    if (type != IMAGE_DESC_RECORD_TYPE) continue;
    if (DGifGetImageDesc(gif.get()) == GIF_ERROR) return GenericError;
    const GifImageDesc& d = gif->Image;
    // put_row writes at the image's offset in the raster without further checks, so the image must
    // lie fully inside the screen. The sums are made in 64 bits so that they cannot overflow.
    if (d.Left < 0 || d.Top < 0 || d.Width <= 0 || d.Height <= 0 ||
        int64_t{d.Left} + d.Width > gif->SWidth || int64_t{d.Top} + d.Height > gif->SHeight)
      return GenericError;
    // The image's own colour table takes precedence over the global one.
    const ColorMapObject* map = d.ColorMap ? d.ColorMap : gif->SColorMap;
    if (!map) return GenericError;
    // The raster starts as zero bytes, so screen areas the image does not cover stay fully
    // transparent.
    const Status s = AllocateRaster(gif->SWidth, gif->SHeight, Out);
    if (s != Ok) return s;
    std::vector<GifPixelType> line(static_cast<size_t>(d.Width));
    auto put_row = [&](int32_t y) {
      uint8_t* p = Out->Row(d.Top + y) + 4 * static_cast<size_t>(d.Left);
      for (int32_t x = 0; x < d.Width; ++x, p += 4) {
        const int idx = line[static_cast<size_t>(x)];
        GifColorType c{0, 0, 0};
        // An index beyond the colour table is drawn as black instead of reading past its end.
        if (idx < map->ColorCount) c = map->Colors[idx];
        p[0] = c.Blue;
        p[1] = c.Green;
        p[2] = c.Red;
        p[3] = idx == transparent ? 0 : 255;
      }
    };
    if (d.Interlace) {
      // Interlaced rows arrive in four passes. For a height of 10 the order is 0, 8, then 4, then
      // 2, 6, then 1, 3, 5, 7, 9, so each row is filled exactly once.
      static constexpr int32_t kStart[4] = {0, 4, 2, 1}, kStep[4] = {8, 8, 4, 2};
      for (int pass = 0; pass < 4; ++pass)
        for (int32_t y = kStart[pass]; y < d.Height; y += kStep[pass]) {
          if (DGifGetLine(gif.get(), line.data(), d.Width) == GIF_ERROR) {
            *Out = TRaster{};
            return GenericError;
          }
          put_row(y);
        }
    } else {
      for (int32_t y = 0; y < d.Height; ++y) {
        if (DGifGetLine(gif.get(), line.data(), d.Width) == GIF_ERROR) {
          *Out = TRaster{};
          return GenericError;
        }
        put_row(y);
      }
    }
    return Ok;
  }
}

Status EncodePng(const TRaster& Image, bool Alpha, std::string* Out) {
  if (Image.Width <= 0 || Image.Height <= 0) return InvalidParameter;
  PngEncodeJob job;
  job.png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, PngFail, PngQuiet);
  if (!job.png) return OutOfMemory;
  job.info = png_create_info_struct(job.png);
  if (!job.info) return OutOfMemory;
  job.image = &Image;
  job.alpha = Alpha;
  Out->clear();
  job.out = Out;
  RunPngEncode(&job);
  // Rows are appended as they are compressed, so a failure partway would otherwise leave a
  // truncated file in Out.
  if (job.status != Ok) Out->clear();
  return job.status;
}

Status EncodeJpeg(const TRaster& Image, uint32_t Quality, std::string* Out) {
  // 65500 is libjpeg's own limit for a side; checking it here gives InvalidParameter instead of
  // the general error from the library.
  if (Image.Width <= 0 || Image.Height <= 0 || Image.Width > 65500 || Image.Height > 65500)
    return InvalidParameter;
  auto job = std::make_unique<JpegEncodeJob>();
  job->image = &Image;
  job->quality = static_cast<int>(std::min<uint32_t>(Quality, 100));
  RunJpegEncode(job.get());
  Out->clear();
  if (job->status == Ok) Out->assign(reinterpret_cast<const char*>(job->buffer), job->size);
  return job->status;
}

}  // namespace zuv::gdiplus
