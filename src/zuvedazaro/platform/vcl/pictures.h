// Pictures: TJPEGImage, a graphic of a JPEG file decoded into a 24-bit bitmap through the GDI+
// stand-in's codecs; TPicture, the holder of one graphic of any class; and TImage, the graphic
// control that shows a picture.
//
// A JPEG image read from a stream keeps the bytes it was read from and writes them back
// unchanged; an image given other pixels (Assign from a bitmap) is encoded again, baseline,
// at CompressionQuality. Decoding goes through the codecs' limits: the pixel limit
// (EOutOfMemory) and their refusals of bad data (EJPEG). Colour management and Exif
// orientation are ignored.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "zuvedazaro/platform/rtl/exceptions.h"
#include "zuvedazaro/platform/vcl/controls.h"
#include "zuvedazaro/platform/vcl/graphics.h"

namespace zuv::vcl {

// The JPEG image's errors (a kind of EInvalidGraphic).
class EJPEG : public rtl::EInvalidGraphic {
 public:
  using rtl::EInvalidGraphic::EInvalidGraphic;
};

class TJPEGImage : public TGraphic {
  ZUV_CLASS(TJPEGImage, TGraphic)

 public:
  TJPEGImage();
  ~TJPEGImage() override;
  TJPEGImage(const TJPEGImage&) = delete;
  TJPEGImage& operator=(const TJPEGImage&) = delete;

  int32_t Width() const override;
  int32_t Height() const override;
  // A JPEG's size comes from its data: raises EInvalidGraphicOperation ("Cannot change the
  // size of a JPEG image").
  void SetWidth(int32_t Value) override;
  void SetHeight(int32_t Value) override;

  // The quality SaveToStream encodes new pixels at, 1 to 100 (others are clamped); 90 at first.
  int32_t CompressionQuality() const noexcept { return quality_; }
  void SetCompressionQuality(int32_t Value) noexcept;

  // The decoded pixels, a pf24bit bitmap (empty for an empty image).
  const TBitmap* Bitmap() const noexcept { return bitmap_.get(); }

  // From a TJPEGImage: its bytes, pixels and quality. From another graphic (a TBitmap, an
  // icon): its pixels drawn on white, encoded again when saved. Anything else raises
  // EConvertError as TPersistent does.
  void Assign(rtl::TPersistent* Source) override;
  // Draws the pixels stretched to R; an empty image draws nothing.
  void Draw(TCanvas* Canvas, const TRect& R) override;
  // Reads the stream from its position to its end. Raises EJPEG ("JPEG image is not valid:
  // WHY") for data that is not a JPEG or that the decoder refuses, EOutOfMemory over the pixel
  // limit; the image is unchanged when loading fails.
  void LoadFromStream(rtl::TStream* Stream) override;
  // The bytes read when unchanged, else the pixels encoded at CompressionQuality. EJPEG ("JPEG
  // image is empty") for an empty image.
  void SaveToStream(rtl::TStream* Stream) override;

 private:
  std::unique_ptr<TBitmap> bitmap_;
  std::string data_;  // the JPEG read, written back while the pixels are unchanged
  int32_t quality_ = 90;
};

// Holds one graphic, owned by the picture.
class TPicture : public rtl::TPersistent {
  ZUV_CLASS(TPicture, rtl::TPersistent)

 public:
  TPicture();
  ~TPicture() override;
  TPicture(const TPicture&) = delete;
  TPicture& operator=(const TPicture&) = delete;

  // The graphic held, or null.
  TGraphic* Graphic() const noexcept { return graphic_.get(); }
  // Holds a new graphic of Value's class with Value's content (Assign), or none for null; the
  // caller keeps Value. EInvalidGraphic for a class that cannot be created without arguments.
  void SetGraphic(TGraphic* Value);
  // Takes Value over (null: holds none).
  void SetGraphic(std::unique_ptr<TGraphic> Value) noexcept;
  // The graphic's size; 0 without one.
  int32_t Width() const;
  int32_t Height() const;

  // From a TPicture: a copy of its graphic (or none); from a TGraphic: as SetGraphic.
  void Assign(rtl::TPersistent* Source) override;

 private:
  std::unique_ptr<TGraphic> graphic_;
};

// A control that shows its picture: the graphic drawn at the top left, or stretched over the
// client area with Stretch.
class TImage : public TGraphicControl {
  ZUV_CLASS(TImage, TGraphicControl)

 public:
  explicit TImage(rtl::TComponent* AOwner);
  ~TImage() override;

  TPicture* Picture() const noexcept { return picture_.get(); }
  bool Stretch() const noexcept { return stretch_; }
  void SetStretch(bool Value);
  // Draws the picture's graphic on Canvas, whose origin is the control's client area.
  void PaintTo(TCanvas* Canvas);

 private:
  std::unique_ptr<TPicture> picture_;
  bool stretch_ = false;
};

}  // namespace zuv::vcl
