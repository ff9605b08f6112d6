#include "zuvedazaro/platform/vcl/icons.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "zuvedazaro/media/icondir.h"
#include "zuvedazaro/platform/rtl/exceptions.h"
#include "zuvedazaro/platform/vcl/bmpcodec.h"
#include "zuvedazaro/platform/win/resources/lebytes.h"
#include "zuvedazaro/platform/win/system/metrics.h"

namespace zuv::vcl {

namespace {

using kelfunction::TIconDirectory;
using kelfunction::TIconDirEntry;

constexpr int64_t kMaxIconFileBytes = int64_t{1} << 30;
constexpr char kPngSignature[] = "\x89PNG\r\n\x1a\n";

[[noreturn]] void Invalid(const std::string& Why) {
  throw rtl::EInvalidGraphic("Icon image is not valid: " + Why);
}

uint32_t GetBE32(const char* P) {
  const auto* u = reinterpret_cast<const uint8_t*>(P);
  return (uint32_t{u[0]} << 24) | (uint32_t{u[1]} << 16) | (uint32_t{u[2]} << 8) | u[3];
}

bool IsPng(std::string_view Data) {
  return Data.size() >= 8 && std::memcmp(Data.data(), kPngSignature, 8) == 0;
}

// Size and bits per pixel from the PNG's IHDR chunk, which must come first.
TIconImage ReadPngImage(std::string_view Data) {
  if (Data.size() < 8 + 8 + 13 || GetBE32(Data.data() + 8) != 13 ||
      std::memcmp(Data.data() + 12, "IHDR", 4) != 0) {
    Invalid("PNG image without its header");
  }
  TIconImage img;
  const uint32_t w = GetBE32(Data.data() + 16), h = GetBE32(Data.data() + 20);
  if (w == 0 || h == 0 || w > 0x7FFFFFFF || h > 0x7FFFFFFF) Invalid("PNG image size");
  if (uint64_t{w} * h > win::MaxImagePixels()) {
    throw rtl::EOutOfMemory("Out of memory: the icon has more pixels than allowed");
  }
  const uint8_t depth = static_cast<uint8_t>(Data[24]), colour = static_cast<uint8_t>(Data[25]);
  int channels = 0;
  switch (colour) {
    case 0: case 3: channels = 1; break;
    case 2: channels = 3; break;
    case 4: channels = 2; break;
    case 6: channels = 4; break;
    default: Invalid("PNG colour type");
  }
  img.Width = static_cast<int32_t>(w);
  img.Height = static_cast<int32_t>(h);
  img.BitCount = static_cast<uint16_t>(depth * channels);
  img.Png = true;
  img.Data.assign(Data);
  return img;
}

struct DibImage {
  TIconImage Info;
  std::shared_ptr<win::Dib> Color, Mask;
};

// A DIB image: BITMAPINFOHEADER (biHeight = 2H), palette, colour rows and AND rows, all
// checked against the image's extent before they are read.
DibImage ReadDibImage(std::string_view Data) {
  if (Data.size() < 40) Invalid("image header cut short");
  const char* p = Data.data();
  const uint32_t header = win::GetLE32(p);
  const int32_t w = static_cast<int32_t>(win::GetLE32(p + 4));
  const int32_t h2 = static_cast<int32_t>(win::GetLE32(p + 8));
  const uint16_t planes = win::GetLE16(p + 12), bpp = win::GetLE16(p + 14);
  const uint32_t compression = win::GetLE32(p + 16), used = win::GetLE32(p + 32);
  if (header < 40 || header > Data.size()) Invalid("image header size");
  if (w <= 0 || h2 <= 0 || h2 % 2 != 0) Invalid("image size");
  if (planes != 1 || compression != BI_RGB) Invalid("image format");
  if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 24 && bpp != 32) Invalid("bit count");
  const int32_t h = h2 / 2;
  if (uint64_t(w) * uint64_t(h) > win::MaxImagePixels()) {
    throw rtl::EOutOfMemory("Out of memory: the icon has more pixels than allowed");
  }
  uint64_t colours = 0;
  if (bpp <= 8) colours = used == 0 ? (uint64_t{1} << bpp) : used;
  if (colours > 256) Invalid("palette size");
  const uint64_t xor_bytes = uint64_t(win::DibStride(w, bpp)) * uint64_t(h);
  const uint64_t and_bytes = uint64_t(win::DibStride(w, 1)) * uint64_t(h);
  const uint64_t xor_at = uint64_t{header} + colours * 4;
  const uint64_t and_at = xor_at + xor_bytes;
  if (and_at > Data.size()) Invalid("colour bits cut short");
  const bool has_mask = and_at + and_bytes <= Data.size();
  if (!has_mask && bpp != 32) Invalid("mask cut short");

  // The colour part as a BMP file for the platform's codec: file header, a 40-byte header
  // with the real height, the palette and the rows.
  std::string bmp = "BM";
  const uint64_t off = 14 + 40 + colours * 4;
  win::AppendLE32(bmp, static_cast<uint32_t>(off + xor_bytes));
  win::AppendLE32(bmp, 0);
  win::AppendLE32(bmp, static_cast<uint32_t>(off));
  bmp.append(p, 40);
  win::PutLE32(bmp.data() + 14, 40);
  win::PutLE32(bmp.data() + 14 + 8, static_cast<uint32_t>(h));
  win::PutLE32(bmp.data() + 14 + 20, static_cast<uint32_t>(xor_bytes));
  bmp.append(p + header, static_cast<size_t>(colours * 4 + xor_bytes));
  DibImage out;
  try {
    out.Color = DecodeBmp(reinterpret_cast<const uint8_t*>(bmp.data()), bmp.size());
  } catch (const rtl::EInvalidGraphic&) {
    Invalid("colour bits");
  }
  out.Mask = std::make_shared<win::Dib>(w, h, 1);
  if (has_mask) std::memcpy(out.Mask->Bits(), p + and_at, static_cast<size_t>(and_bytes));
  if (bpp == 32) {
    // Readers of 32-bit icons go by alpha; an image with no alpha at all goes by its mask.
    bool any_alpha = false;
    for (uint64_t i = 0; i < xor_bytes && !any_alpha; i += 4) any_alpha = p[xor_at + i + 3] != 0;
    for (int32_t y = 0; y < h && any_alpha; ++y) {
      const char* row = p + xor_at + uint64_t(h - 1 - y) * uint64_t(w) * 4;  // rows bottom-up
      for (int32_t x = 0; x < w; ++x) {
        if (row[4 * x + 3] == 0) out.Mask->SetValue(x, y, 1);
      }
    }
  }
  out.Info.Width = w;
  out.Info.Height = h;
  out.Info.BitCount = bpp;
  out.Info.Data.assign(Data);
  return out;
}

int32_t Distance(const TIconImage& I) {
  const int32_t cx = win::GetSystemMetrics(win::SM_CXICON);
  const int32_t cy = win::GetSystemMetrics(win::SM_CYICON);
  return std::abs(I.Width - cx) + std::abs(I.Height - cy);
}

int32_t IconHeight(const win::IconObject& Icon) {
  return Icon.Color ? Icon.Color->Height() : Icon.Mask->Height() / 2;
}

void PutEntry(std::string& Out, int32_t W, int32_t H, uint16_t Bpp, uint32_t Size) {
  win::AppendLE16(Out, 0);
  win::AppendLE16(Out, 1);
  win::AppendLE16(Out, 1);
  Out += static_cast<char>(W >= 256 ? 0 : W);
  Out += static_cast<char>(H >= 256 ? 0 : H);
  Out += '\0';
  Out += '\0';
  win::AppendLE16(Out, 1);
  win::AppendLE16(Out, Bpp);
  win::AppendLE32(Out, Size);
  win::AppendLE32(Out, 22);
}

}  // namespace

std::string EncodeIconFile(const win::IconObject& Icon) {
  const int32_t w = Icon.Mask->Width(), h = IconHeight(Icon);
  std::string out;
  if (!Icon.Png.empty()) {
    PutEntry(out, w, h, 32, static_cast<uint32_t>(Icon.Png.size()));
    return out + Icon.Png;
  }
  const int64_t and_stride = win::DibStride(w, 1);
  const uint64_t size = 40 + uint64_t(w) * uint64_t(h) * 4 + uint64_t(and_stride) * uint64_t(h);
  if (size > 0xFFFFFFFFu) throw rtl::EInvalidGraphic("Icon image is too large");
  PutEntry(out, w, h, 32, static_cast<uint32_t>(size));
  win::AppendLE32(out, 40);
  win::AppendLE32(out, static_cast<uint32_t>(w));
  win::AppendLE32(out, static_cast<uint32_t>(2 * h));
  win::AppendLE16(out, 1);
  win::AppendLE16(out, 32);
  win::AppendLE32(out, BI_RGB);
  win::AppendLE32(out, static_cast<uint32_t>(size - 40));
  for (int i = 0; i < 4; ++i) win::AppendLE32(out, 0);
  const auto masked = [&](int32_t x, int32_t y) { return Icon.Mask->Value(x, y) != 0; };
  for (int32_t y = h - 1; y >= 0; --y) {
    for (int32_t x = 0; x < w; ++x) {
      rtl::TColor c = 0;
      if (Icon.Color) {
        c = Icon.Color->Pixel(x, y);
      } else {
        c = Icon.Mask->Value(x, y + h) ? 0xFFFFFF : 0;
      }
      if (masked(x, y)) {
        out.append(4, '\0');
      } else {
        out += static_cast<char>((c >> 16) & 0xFF);  // blue
        out += static_cast<char>((c >> 8) & 0xFF);
        out += static_cast<char>(c & 0xFF);
        out += static_cast<char>(0xFF);
      }
    }
  }
  for (int32_t y = h - 1; y >= 0; --y) {
    std::string row(static_cast<size_t>(and_stride), '\0');
    for (int32_t x = 0; x < w; ++x) {
      if (masked(x, y)) row[static_cast<size_t>(x / 8)] |= static_cast<char>(0x80 >> (x % 8));
    }
    out += row;
  }
  return out;
}

void DecodeIconFile(const std::string& Data, uint16_t& Type, std::vector<TIconImage>& Images,
                    std::shared_ptr<win::IconObject>& Icon) {
  TIconDirectory dir;
  const std::string_view head = std::string_view(Data).substr(0, kelfunction::kMaxIconDirBytes);
  if (Data.size() < 6 || win::GetLE16(Data.data()) != 0) Invalid("not an icon file");
  if (!kelfunction::ParseIconDirectory(head, Data.size(), dir)) Invalid("directory");
  if (dir.Type != 1 && dir.Type != 2) Invalid("file type");
  std::vector<TIconImage> images;
  int best = -1, best_png = -1;
  std::shared_ptr<win::Dib> colour, mask;
  for (const TIconDirEntry& e : dir.Entries) {
    const std::string_view bytes = std::string_view(Data).substr(e.dwImageOffset, e.dwBytesInRes);
    if (IsPng(bytes)) {
      images.push_back(ReadPngImage(bytes));
      const int i = static_cast<int>(images.size()) - 1;
      if (best_png < 0 || Distance(images[i]) < Distance(images[best_png])) best_png = i;
      continue;
    }
    DibImage d = ReadDibImage(bytes);
    images.push_back(std::move(d.Info));
    const int i = static_cast<int>(images.size()) - 1;
    if (best < 0 || Distance(images[i]) < Distance(images[best]) ||
        (Distance(images[i]) == Distance(images[best]) && images[i].Width > images[best].Width)) {
      best = i;
      colour = d.Color;
      mask = d.Mask;
    }
  }
  auto icon = std::make_shared<win::IconObject>();
  icon->Icon = dir.Type == 1;
  if (best >= 0) {
    icon->Mask = mask;
    icon->Color = colour;
  } else {
    const TIconImage& png = images[static_cast<size_t>(best_png)];
    icon->Mask = std::make_shared<win::Dib>(png.Width, png.Height, 1);
    std::memset(icon->Mask->Bits(), 0xFF, icon->Mask->BitsSize());
    icon->Color = std::make_shared<win::Dib>(png.Width, png.Height, 32);
    icon->Png = png.Data;
  }
  if (icon->Icon) {
    icon->HotX = static_cast<win::DWORD>(icon->Mask->Width() / 2);
    icon->HotY = static_cast<win::DWORD>(icon->Mask->Height() / 2);
  } else {
    icon->HotX = dir.Entries.front().wPlanes;
    icon->HotY = dir.Entries.front().wBitCount;
  }
  Type = dir.Type;
  Images = std::move(images);
  Icon = std::move(icon);
}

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
  if (Value == handle_) return;
  if (handle_) win::DestroyIcon(handle_);
  handle_ = Value;
  original_.clear();
  images_.clear();
  type_ = 1;
  if (const auto icon = win::LookupIcon(handle_)) {
    std::shared_ptr<win::IconObject> unused;
    DecodeIconFile(EncodeIconFile(*icon), type_, images_, unused);
  }
}

win::HICON TIcon::ReleaseHandle() {
  const win::HICON h = handle_;
  handle_ = 0;
  original_.clear();
  images_.clear();
  type_ = 1;
  return h;
}

void TIcon::Assign(rtl::TPersistent* Source) {
  if (auto* other = dynamic_cast<TIcon*>(Source)) {
    if (other == this) return;
    SetHandle(other->handle_ ? win::CopyIcon(other->handle_) : 0);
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
  for (int32_t y = 0; y < h; ++y) {
    for (int32_t x = 0; x < w; ++x) {
      if (icon->Mask->Value(x, y) != 0) continue;
      const rtl::TColor c = icon->Color ? icon->Color->Pixel(x, y)
                                        : (icon->Mask->Value(x, y + h) ? 0xFFFFFF : 0);
      win::SetPixel(dest, R.Left + x, R.Top + y, static_cast<win::COLORREF>(c));
    }
  }
}

void TIcon::LoadFromStream(rtl::TStream* Stream) {
  const int64_t left = Stream->Size() - Stream->Position();
  if (left > kMaxIconFileBytes) Invalid("file too large");
  std::string data(static_cast<size_t>(std::max<int64_t>(left, 0)), '\0');
  Stream->ReadBuffer(data.data(), static_cast<int32_t>(data.size()));
  uint16_t type = 1;
  std::vector<TIconImage> images;
  std::shared_ptr<win::IconObject> icon;
  DecodeIconFile(data, type, images, icon);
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
  const std::string file = EncodeIconFile(*icon);
  Stream->WriteBuffer(file.data(), static_cast<int32_t>(file.size()));
}

// TImageList

TImageList::TImageList(int32_t AWidth, int32_t AHeight) : width_(16), height_(16) {
  SetSize(AWidth, AHeight);
}

TImageList::~TImageList() { Clear(); }

void TImageList::SetSize(int32_t AWidth, int32_t AHeight) {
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
  Icon->SetHandle(win::CopyIcon(icons_[static_cast<size_t>(Index)]));
}

}  // namespace zuv::vcl
