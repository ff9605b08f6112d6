/*
 * Turns JPEG streams into bitmaps and back, holds a graphic behind a picture object and paints
 * that picture for a control. TJPEGImage keeps two forms of one image, the pixels in bitmap_ and
 * the file bytes in data_; loading sets both, while assigning another kind of graphic replaces the
 * pixels and clears the bytes, which tells SaveToStream to encode. BitmapOf and RasterOf convert
 * between the codecs' 4-byte pixels and the 24-bit bitmap. TPicture copies graphics through their
 * class and Assign, and TImage::PaintTo draws what its TPicture holds.
 */
#include "zuvedazaro/platform/vcl/pictures.h"

#include <algorithm>
#include <cstring>

#include "zuvedazaro/platform/gdiplus/codecs.h"
#include "zuvedazaro/platform/win/gdi/bitmap.h"

namespace zuv::vcl {

namespace {

// 1 GiB, or 1,073,741,824 bytes, is below the int32_t maximum of 2,147,483,647, so the size casts
// in LoadFromStream and SaveToStream keep the length of the bytes read.
constexpr int64_t kMaxJpegFileBytes = int64_t{1} << 30;

[[noreturn]] void Invalid(const std::string& Why) {
  throw EJPEG("JPEG image is not valid: " + Why);
}

// A pf24bit bitmap of a decoded raster's colours (alpha dropped).
std::unique_ptr<TBitmap> BitmapOf(const gdiplus::TRaster& Raster) {
  const win::HBITMAP h = win::CreateDibBitmap(Raster.Width, Raster.Height, 24);
  if (h == 0) throw rtl::EOutOfMemory("Out of memory: the JPEG image has more pixels than allowed");
  auto bitmap = std::make_unique<TBitmap>();
  bitmap->SetHandle(h);
  const auto dib = bitmap->Bits();
  for (int32_t y = 0; y < Raster.Height; ++y) {
    const uint8_t* from = Raster.Row(y);
    uint8_t* to = dib->Row(y);
    // Source pixels take 4 bytes and target pixels 3, with the colour bytes in the same order, so
    // pixel 2 copies bytes 8 to 10 onto bytes 6 to 8 and skips the alpha at byte 11.
    for (int32_t x = 0; x < Raster.Width; ++x) std::memcpy(to + 3 * x, from + 4 * x, 3);
  }
  return bitmap;
}

// The raster of a bitmap's colours, alpha 255.
gdiplus::TRaster RasterOf(const TBitmap& Bitmap) {
  const auto dib = Bitmap.Bits();
  gdiplus::TRaster raster;
  if (gdiplus::AllocateRaster(dib->Width(), dib->Height(), &raster) != gdiplus::Ok) {
    throw rtl::EOutOfMemory("Out of memory: the JPEG image has more pixels than allowed");
  }
  for (int32_t y = 0; y < raster.Height; ++y) {
    uint8_t* to = raster.Row(y);
    for (int32_t x = 0; x < raster.Width; ++x) {
      const rtl::TColor c = dib->Pixel(x, y);
      // TColor has red in its low byte while the raster wants blue first, so the channels are
      // reversed: 0x00FF8040 is stored as FF 80 40, followed by the alpha FF.
      to[4 * x] = static_cast<uint8_t>((c >> 16) & 0xFF);
      to[4 * x + 1] = static_cast<uint8_t>((c >> 8) & 0xFF);
      to[4 * x + 2] = static_cast<uint8_t>(c & 0xFF);
      to[4 * x + 3] = 0xFF;
    }
  }
  return raster;
}

}  // namespace

// TJPEGImage

TJPEGImage::TJPEGImage() : bitmap_(std::make_unique<TBitmap>()) {
  // bitmap_ is non-null from here on: the size methods dereference it unchecked, and the code that
  // replaces it stores a newly made bitmap.
  bitmap_->SetPixelFormat(pf24bit);
}

TJPEGImage::~TJPEGImage() = default;

int32_t TJPEGImage::Width() const { return bitmap_->Width(); }
int32_t TJPEGImage::Height() const { return bitmap_->Height(); }

void TJPEGImage::SetWidth(int32_t) {
  throw rtl::EInvalidGraphicOperation("Cannot change the size of a JPEG image");
}

void TJPEGImage::SetHeight(int32_t) {
  throw rtl::EInvalidGraphicOperation("Cannot change the size of a JPEG image");
}

void TJPEGImage::SetCompressionQuality(int32_t Value) noexcept {
  // Out-of-range values go to the nearest end: 0 becomes 1 and 250 becomes 100. data_ is not
  // cleared, so a loaded image still saves its original bytes whatever the quality.
  quality_ = std::clamp(Value, 1, 100);
}

void TJPEGImage::Assign(rtl::TPersistent* Source) {
  // This case must come before the TGraphic one, which a TJPEGImage also matches and which would
  // drop the file bytes and the quality.
  if (auto* other = dynamic_cast<TJPEGImage*>(Source)) {
    if (other == this) return;
    // The copy is made in a local bitmap, so an exception while copying the pixels leaves the
    // current ones in place.
    auto bitmap = std::make_unique<TBitmap>();
    bitmap->Assign(other->bitmap_.get());
    bitmap_ = std::move(bitmap);
    data_ = other->data_;
    quality_ = other->quality_;
    return;
  }
  if (auto* graphic = dynamic_cast<TGraphic*>(Source)) {
    auto bitmap = std::make_unique<TBitmap>();
    if (auto* b = dynamic_cast<TBitmap*>(graphic)) {
      bitmap->Assign(b);
      bitmap->SetPixelFormat(pf24bit);
    } else {
      // A graphic that is not a TBitmap is rendered through its own Draw, at its own size, onto
      // the new bitmap.
      bitmap->SetPixelFormat(pf24bit);
      bitmap->SetSize(graphic->Width(), graphic->Height());  // a new bitmap is white
      if (!graphic->Empty())
        graphic->Draw(bitmap->Canvas(), {0, 0, bitmap->Width(), bitmap->Height()});
    }
    bitmap_ = std::move(bitmap);
    // The old bytes no longer match the pixels. With data_ empty, SaveToStream encodes the new
    // ones at the quality_ this image already had.
    data_.clear();
    return;
  }
  TGraphic::Assign(Source);
}

void TJPEGImage::Draw(TCanvas* Canvas, const TRect& R) {
  if (!Canvas || Empty()) return;
  bitmap_->Draw(Canvas, R);
}

void TJPEGImage::LoadFromStream(rtl::TStream* Stream) {
  const int64_t left = Stream->Size() - Stream->Position();
  if (left > kMaxJpegFileBytes) Invalid("file too large");
  // A position past the end gives a negative count; it is taken as 0, since the cast to size_t
  // would turn it into a huge length.
  std::string data(static_cast<size_t>(std::max<int64_t>(left, 0)), '\0');
  Stream->ReadBuffer(data.data(), static_cast<int32_t>(data.size()));
  const auto* bytes = reinterpret_cast<const uint8_t*>(data.data());
  if (gdiplus::DetectImageKind(bytes, data.size()) != gdiplus::TImageKind::Jpeg) {
    Invalid("not a JPEG file");
  }
  gdiplus::TRaster raster;
  gdiplus::TImageHeader header;
  const gdiplus::Status st = gdiplus::DecodeImage(bytes, data.size(), &raster, &header);
  if (st == gdiplus::OutOfMemory) {
    throw rtl::EOutOfMemory("Out of memory: the JPEG image has more pixels than allowed");
  }
  if (st != gdiplus::Ok) Invalid("the decoder refused its data");
  // The members change only after the checks and the decoding have passed. BitmapOf can still
  // throw, but does so before bitmap_ is assigned, and moving the string cannot fail, so pixels
  // and bytes stay a pair.
  bitmap_ = BitmapOf(raster);
  data_ = std::move(data);
}

void TJPEGImage::SaveToStream(rtl::TStream* Stream) {
  if (data_.empty()) {
    if (Empty()) throw EJPEG("JPEG image is empty");
    // Encoding goes to a local string first, so a failure in the encoder leaves the stream
    // unwritten.
    std::string out;
    if (gdiplus::EncodeJpeg(RasterOf(*bitmap_), static_cast<uint32_t>(quality_), &out) !=
        gdiplus::Ok) {
      throw EJPEG("JPEG image could not be encoded");
    }
    Stream->WriteBuffer(out.data(), static_cast<int32_t>(out.size()));
    return;
  }
  Stream->WriteBuffer(data_.data(), static_cast<int32_t>(data_.size()));
}

// TPicture

TPicture::TPicture() = default;
TPicture::~TPicture() = default;

void TPicture::SetGraphic(TGraphic* Value) {
  if (Value == graphic_.get()) return;
  if (!Value) {
    graphic_.reset();
    return;
  }
  // The copy is created through Value's run-time class, so it has the same concrete type. A class
  // without a Create function leaves made null, the cast below then gives null too, and
  // EInvalidGraphic is raised.
  std::unique_ptr<rtl::TObject> made(Value->ClassType()->Create ? Value->ClassType()->Create()
                                                                : nullptr);
  auto* graphic = dynamic_cast<TGraphic*>(made.get());
  if (!graphic) {
    throw rtl::EInvalidGraphic("Cannot create a graphic of class " + Value->ClassName());
  }
  // made still owns the new graphic here, so if Assign throws, the copy is freed and the picture
  // keeps its old graphic.
  graphic->Assign(Value);
  made.release();
  graphic_.reset(graphic);
}

void TPicture::SetGraphic(std::unique_ptr<TGraphic> Value) noexcept { graphic_ = std::move(Value); }

int32_t TPicture::Width() const { return graphic_ ? graphic_->Width() : 0; }
int32_t TPicture::Height() const { return graphic_ ? graphic_->Height() : 0; }

void TPicture::Assign(rtl::TPersistent* Source) {
  if (auto* other = dynamic_cast<TPicture*>(Source)) {
    // Graphic() returns a raw pointer, which selects the copying overload: the two pictures do not
    // share a graphic, and an empty source empties this one.
    if (other != this) SetGraphic(other->Graphic());
    return;
  }
  if (auto* graphic = dynamic_cast<TGraphic*>(Source)) {
    SetGraphic(graphic);
    return;
  }
  rtl::TPersistent::Assign(Source);
}

// TImage

TImage::TImage(rtl::TComponent* AOwner)
    : TGraphicControl(AOwner), picture_(std::make_unique<TPicture>()) {}

TImage::~TImage() = default;

void TImage::SetStretch(bool Value) {
  if (Value == stretch_) return;
  stretch_ = Value;
  Invalidate();
}

void TImage::PaintTo(TCanvas* Canvas) {
  TGraphic* graphic = picture_->Graphic();
  if (!Canvas || !graphic || graphic->Empty()) return;
  if (stretch_) {
    Canvas->StretchDraw(ClientRect(), graphic);
  } else {
    Canvas->Draw(0, 0, graphic);
  }
}

}  // namespace zuv::vcl
