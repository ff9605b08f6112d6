// TIcon, the VCL picture of an icon file or an icon handle, and TImageList, a list of
// same-sized images made from icons.
//
// Reading and writing follow win/gdi/iconfile.h: files of 1 to 256 bitmap or PNG images, every
// count, size and offset checked; PNG images decoded into a 32-bit colour bitmap with their
// alpha and a mask 1 where alpha is 0, their bytes kept. The handle is made from the image
// nearest to the system icon size (32 x 32), bitmap or PNG. An icon read from a stream
// and not changed since is written back as it was read, all its images; an icon made from a
// handle is written as a one-image 32-bit icon file whose alpha is 0 exactly where its mask
// is 1.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "zuvedazaro/platform/vcl/graphics.h"
#include "zuvedazaro/platform/win/gdi/iconfile.h"
#include "zuvedazaro/platform/win/gdi/icons.h"

namespace zuv::vcl {

using win::TIconImage;

class TIcon : public TGraphic {
  ZUV_CLASS(TIcon, TGraphic)

 public:
  TIcon() = default;
  // Destroys the handle the icon owns.
  ~TIcon() override;
  TIcon(const TIcon&) = delete;
  TIcon& operator=(const TIcon&) = delete;

  int32_t Width() const override;
  int32_t Height() const override;
  // An icon's size comes from its images: raises EInvalidGraphicOperation ("Cannot change the
  // size of an icon").
  void SetWidth(int32_t Value) override;
  void SetHeight(int32_t Value) override;

  // The icon handle, owned by the icon (0 for an empty icon).
  win::HICON Handle() const noexcept { return handle_; }
  // Adopts Value: the icon destroys it when it goes or gets another one. 0 empties the icon.
  void SetHandle(win::HICON Value);
  // Hands the handle to the caller, who destroys it; the icon is empty afterwards.
  win::HICON ReleaseHandle();

  // The images of the file the icon was read from (one for an icon made from a handle).
  const std::vector<TIconImage>& Images() const noexcept { return images_; }
  // The file type read: 1 icon, 2 cursor (1 for an icon made from a handle).
  uint16_t FileType() const noexcept { return type_; }

  void Assign(rtl::TPersistent* Source) override;
  // Draws the pixels whose mask bit is 0 at R's top left, at the icon's size; a 32-bit colour
  // bitmap with any non-zero alpha is blended over the canvas by its alpha.
  void Draw(TCanvas* Canvas, const TRect& R) override;
  // Errors: EInvalidGraphic ("Icon image is not valid: WHY"), EOutOfMemory over the pixel limit;
  // the icon is unchanged when loading fails. Reads from the stream's position to its end.
  void LoadFromStream(rtl::TStream* Stream) override;
  // EInvalidGraphic ("Icon image is empty") for an empty icon.
  void SaveToStream(rtl::TStream* Stream) override;

 private:
  win::HICON handle_ = 0;
  uint16_t type_ = 1;
  std::vector<TIconImage> images_;
  std::string original_;  // the file read, written back while the icon is unchanged
};

// Images of one size, added from icons. The list keeps its own copies: the icon added stays
// the caller's. An icon of another size than the list's is refused with
// EInvalidGraphicOperation ("Invalid image size"), as the platform's image list does.
class TImageList : public rtl::TPersistent {
  ZUV_CLASS(TImageList, rtl::TPersistent)

 public:
  // 16 x 16, as the VCL's default; a size below 1 raises EInvalidGraphicOperation.
  explicit TImageList(int32_t AWidth = 16, int32_t AHeight = 16);
  ~TImageList() override;
  TImageList(const TImageList&) = delete;
  TImageList& operator=(const TImageList&) = delete;

  int32_t Width() const noexcept { return width_; }
  int32_t Height() const noexcept { return height_; }
  // Changing the size clears the list.
  void SetSize(int32_t AWidth, int32_t AHeight);
  int32_t Count() const noexcept { return static_cast<int32_t>(icons_.size()); }
  // Adds a copy of Icon's image and returns its index (0, 1, ...). An empty icon or one of
  // another size raises EInvalidGraphicOperation.
  int32_t AddIcon(TIcon* Icon);
  // Gives Icon a new handle of image Index; EListError ("List index out of bounds (N)") for a
  // bad index.
  void GetIcon(int32_t Index, TIcon* Icon) const;
  void Clear();

 private:
  int32_t width_, height_;
  std::vector<win::HICON> icons_;
};

}  // namespace zuv::vcl
