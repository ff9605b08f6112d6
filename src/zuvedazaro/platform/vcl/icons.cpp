/*
 * Wraps platform icon handles as a drawable picture and keeps a list of equally sized icon copies.
 * An icon holds a handle for drawing and measuring, the decoded images, and the bytes it was read
 * from; these three must change together. Loading fills all three, adopting a handle rebuilds the
 * images and drops the bytes, and saving prefers the bytes over encoding the handle again. The
 * list exchanges icons as copied handles, so neither side destroys the other's.
 */
#include "zuvedazaro/platform/vcl/icons.h"

#include <algorithm>
#include <string>

#include "zuvedazaro/platform/rtl/exceptions.h"

namespace zuv::vcl {

namespace {

// 1 GiB stays below the int32_t maximum, so the stream calls below can take the byte count as an
// int32_t.
constexpr int64_t kMaxIconFileBytes = int64_t{1} << 30;

// Without a colour bitmap the mask holds two stacked planes, so a 32 x 64 mask means an icon 32
// high.
int32_t IconHeight(const win::IconObject& Icon) {
  return Icon.Color ? Icon.Color->Height() : Icon.Mask->Height() / 2;
}

}  // namespace

// TIcon

TIcon::~TIcon() {
  if (handle_) win::DestroyIcon(handle_);
}

int32_t TIcon::Width() const {
  const auto icon = win::LookupIcon(handle_);
  return icon ? icon->Mask->Width() : 0;
}

int32_t TIcon::Height() const {
  const auto icon = win::LookupIcon(handle_);
  return icon ? IconHeight(*icon) : 0;
}

void TIcon::SetWidth(int32_t) {
  throw rtl::EInvalidGraphicOperation("Cannot change the size of an icon");
}

void TIcon::SetHeight(int32_t) {
  throw rtl::EInvalidGraphicOperation("Cannot change the size of an icon");
}

void TIcon::SetHandle(win::HICON Value) {
  // Adopting the handle already held must stop here, or the next line would destroy it while it is
  // still in use.
  if (Value == handle_) return;
  if (handle_) win::DestroyIcon(handle_);
  handle_ = Value;
  original_.clear();
  images_.clear();
  type_ = 1;
  if (const auto icon = win::LookupIcon(handle_)) {
    std::shared_ptr<win::IconObject> unused;
    // Encoding and decoding again yields the image list and type; the decoded icon object is
    // dropped because the handle already exists.
    win::DecodeIconFile(win::EncodeIconFile(*icon), type_, images_, unused);
  }
}

win::HICON TIcon::ReleaseHandle() {
  const win::HICON h = handle_;
  // Zeroing the member keeps the destructor from destroying a handle the caller now owns.
  handle_ = 0;
  original_.clear();
  images_.clear();
  type_ = 1;
  return h;
}

void TIcon::Assign(rtl::TPersistent* Source) {
  if (auto* other = dynamic_cast<TIcon*>(Source)) {
    // Going on with itself would clear the original bytes in SetHandle before they could be
    // copied.
    if (other == this) return;
    SetHandle(other->handle_ ? win::CopyIcon(other->handle_) : 0);
    // These copies must follow SetHandle, which resets all three fields.
    type_ = other->type_;
    images_ = other->images_;
    original_ = other->original_;
    return;
  }
  TGraphic::Assign(Source);
}

void TIcon::Draw(TCanvas* Canvas, const TRect& R) {
  const auto icon = win::LookupIcon(handle_);
  if (!Canvas || !icon) return;
  const win::HDC dest = Canvas->Handle();
  const int32_t w = icon->Mask->Width(), h = IconHeight(*icon);
  // A 32-bit colour bitmap with alpha (a PNG image, a modern icon) is blended by it.
  bool alpha = false;
  // A 32-bit bitmap whose alpha bytes are all 0 counts as having no alpha and is drawn opaque;
  // otherwise it would vanish.
  if (icon->Color && icon->Color->Bpp() == 32) {
    for (int32_t y = 0; y < h && !alpha; ++y)
      for (int32_t x = 0; x < w && !alpha; ++x) alpha = icon->Color->Row(y)[4 * x + 3] != 0;
  }
  for (int32_t y = 0; y < h; ++y) {
    for (int32_t x = 0; x < w; ++x) {
      if (icon->Mask->Value(x, y) != 0) continue;
      rtl::TColor c =
          icon->Color ? icon->Color->Pixel(x, y) : (icon->Mask->Value(x, y + h) ? 0xFFFFFF : 0);
      const uint32_t a = alpha ? icon->Color->Row(y)[4 * x + 3] : 255;
      if (a < 255) {
        const win::COLORREF under = win::GetPixel(dest, R.Left + x, R.Top + y);
        // There is no colour to blend with outside the surface, so the pixel is skipped.
        if (under == win::CLR_INVALID) continue;
        rtl::TColor mixed = 0;
        for (int s = 0; s < 24; s += 8) {
          const uint32_t top = (c >> s) & 0xFF, bottom = (under >> s) & 0xFF;
          // Adding 127 rounds to nearest: top 200, bottom 100, alpha 128 gives (25600 + 12700 +
          // 127) / 255 = 150.
          mixed |= static_cast<rtl::TColor>(((top * a + bottom * (255 - a) + 127) / 255) << s);
        }
        c = mixed;
      }
      win::SetPixel(dest, R.Left + x, R.Top + y, static_cast<win::COLORREF>(c));
    }
  }
}

void TIcon::LoadFromStream(rtl::TStream* Stream) {
  const int64_t left = Stream->Size() - Stream->Position();
  if (left > kMaxIconFileBytes)
    throw rtl::EInvalidGraphic("Icon image is not valid: file too large");
  std::string data(static_cast<size_t>(std::max<int64_t>(left, 0)), '\0');
  Stream->ReadBuffer(data.data(), static_cast<int32_t>(data.size()));
  uint16_t type = 1;
  std::vector<TIconImage> images;
  std::shared_ptr<win::IconObject> icon;
  // Decoding goes into locals, so an exception here leaves the current handle, images and bytes as
  // they were.
  win::DecodeIconFile(data, type, images, icon);
  const win::HICON h = win::AddObjectHandle(win::hkIcon, std::move(icon));
  if (handle_) win::DestroyIcon(handle_);
  handle_ = h;
  type_ = type;
  images_ = std::move(images);
  original_ = std::move(data);
}

void TIcon::SaveToStream(rtl::TStream* Stream) {
  if (!original_.empty()) {
    Stream->WriteBuffer(original_.data(), static_cast<int32_t>(original_.size()));
    return;
  }
  const auto icon = win::LookupIcon(handle_);
  if (!icon) throw rtl::EInvalidGraphic("Icon image is empty");
  const std::string file = win::EncodeIconFile(*icon);
  Stream->WriteBuffer(file.data(), static_cast<int32_t>(file.size()));
}

// TImageList

TImageList::TImageList(int32_t AWidth, int32_t AHeight) : width_(16), height_(16) {
  SetSize(AWidth, AHeight);
}

TImageList::~TImageList() { Clear(); }

void TImageList::SetSize(int32_t AWidth, int32_t AHeight) {
  // Checked before Clear, so a refused size leaves the list intact.
  if (AWidth < 1 || AHeight < 1) throw rtl::EInvalidGraphicOperation("Invalid image size");
  Clear();
  width_ = AWidth;
  height_ = AHeight;
}

void TImageList::Clear() {
  for (const win::HICON h : icons_) win::DestroyIcon(h);
  icons_.clear();
}

int32_t TImageList::AddIcon(TIcon* Icon) {
  if (!Icon || !Icon->Handle()) throw rtl::EInvalidGraphicOperation("Invalid image size");
  if (Icon->Width() != width_ || Icon->Height() != height_) {
    throw rtl::EInvalidGraphicOperation("Invalid image size");
  }
  const win::HICON copy = win::CopyIcon(Icon->Handle());
  if (!copy) throw rtl::EInvalidGraphicOperation("Invalid image size");
  icons_.push_back(copy);
  return Count() - 1;
}

void TImageList::GetIcon(int32_t Index, TIcon* Icon) const {
  if (Index < 0 || Index >= Count()) {
    throw rtl::EListError("List index out of bounds (" + std::to_string(Index) + ")");
  }
  // Icon adopts this fresh copy and destroys it later; the list's own handle stays valid.
  Icon->SetHandle(win::CopyIcon(icons_[static_cast<size_t>(Index)]));
}

}  // namespace zuv::vcl
