// zuvedazaro bmp diff A.bmp B.bmp [--multi] / bmp info FILE: where two bitmaps differ, and what
// a BMP file holds.
#include <cstdio>
#include <iostream>
#include <memory>
#include <string>

#include "commands/commands.h"
#include "common/fileio.h"
#include "zuvedazaro/imaging/compare.h"
#include "zuvedazaro/imaging/scanline.h"
#include "zuvedazaro/platform/rtl/exceptions.h"
#include "zuvedazaro/platform/rtl/streams.h"
#include "zuvedazaro/platform/vcl/bmpcodec.h"
#include "zuvedazaro/platform/vcl/graphics.h"

namespace {

using namespace zuv::cli;
namespace kf = zuv::kelfunction;
namespace rtl = zuv::rtl;
namespace vcl = zuv::vcl;

// The file's bytes in a memory stream at position 0; false with Error set.
bool ReadStream(std::string_view Name, std::string& Data, rtl::TMemoryStream& S,
                std::string& Error) {
  if (!ReadAllInput(Name, Data, Error)) return false;
  // WriteBuffer takes a signed 32-bit count, so a larger size would not survive the cast below.
  if (Data.size() > INT32_MAX) {
    Error = std::string(Name) + ": too large for a bitmap file";
    return false;
  }
  S.WriteBuffer(Data.data(), static_cast<int32_t>(Data.size()));
  // Writing left the position at the end; readers of the stream expect to start at the first byte
  // of the file.
  S.SetPosition(0);
  return true;
}

std::string RectText(const rtl::TRect& R) {
  return std::to_string(R.Left) + "," + std::to_string(R.Top) + "," + std::to_string(R.Right) +
         "," + std::to_string(R.Bottom);
}

// Returns 0 whether or not the bitmaps differ; the printed rectangles carry the answer. Only
// unreadable, undecodable or unequally sized bitmaps give 1, and wrong arguments give 2.
int Diff(const std::vector<std::string_view>& Args) {
  std::vector<std::string_view> files;
  bool multi = false;
  // --multi may stand anywhere among the names. Only words longer than two characters that begin
  // with "--" count as options, so "-" and "--" are kept as file names.
  for (const auto a : Args) {
    if (a == "--multi") {
      multi = true;
    } else if (a.size() > 2 && a.substr(0, 2) == "--") {
      return UsageError("bmp diff: unknown option " + std::string(a));
    } else {
      files.push_back(a);
    }
  }
  if (files.size() != 2) return UsageError("bmp diff takes two bitmap files");
  vcl::TBitmap bitmaps[2];
  for (int i = 0; i < 2; ++i) {
    std::string data, error;
    rtl::TMemoryStream s;
    if (!ReadStream(files[i], data, s, error)) return CommandFailed("bmp diff", error);
    // Caught inside the loop so that the message can name the file that failed to load.
    try {
      bitmaps[i].LoadFromStream(&s);
    } catch (const std::exception& e) {
      return CommandFailed("bmp diff", std::string(files[i]) + ": " + e.what());
    }
  }
  // One area is used for both bitmaps below, so it has to fit each of them exactly; nothing is
  // cropped or scaled.
  if (bitmaps[0].Width() != bitmaps[1].Width() || bitmaps[0].Height() != bitmaps[1].Height()) {
    return CommandFailed("bmp diff", "the bitmaps differ in size (" +
                                         std::to_string(bitmaps[0].Width()) + "x" +
                                         std::to_string(bitmaps[0].Height()) + " and " +
                                         std::to_string(bitmaps[1].Width()) + "x" +
                                         std::to_string(bitmaps[1].Height()) + ")");
  }
  // Right and Bottom lie one past the last pixel: a 4x3 bitmap gives 0,0,4,3.
  const rtl::TRect area{0, 0, bitmaps[0].Width(), bitmaps[0].Height()};
  try {
    // 32 bits hold every pixel of every format exactly, whatever the palettes.
    if (multi) {
      for (const rtl::TRect& r : kf::CompareBmpMul(&bitmaps[0], &bitmaps[1], area, vcl::pf32bit))
        std::cout << RectText(r) << "\n";
    } else {
      const rtl::TRect r = kf::CompareBmp(&bitmaps[0], &bitmaps[1], area, vcl::pf32bit);
      // An all-zero rectangle stands for "no difference" and prints no line.
      if (r != rtl::TRect{}) std::cout << RectText(r) << "\n";
    }
  } catch (const std::exception& e) {
    return CommandFailed("bmp diff", e.what());
  }
  return kExitOk;
}

// Every value without a case of its own ends in the last name, so a further compression kind
// accepted by ReadBmpInfo needs a case here, or it will be reported as alpha bit fields.
const char* CompressionName(uint32_t C) {
  switch (C) {
    case vcl::BI_RGB:
      return "none";
    case vcl::BI_RLE8:
      return "RLE8";
    case vcl::BI_RLE4:
      return "RLE4";
    case vcl::BI_BITFIELDS:
      return "bit fields";
    default:
      return "alpha bit fields";
  }
}

// Tells the header kinds apart by their size in bytes, the only thing looked at. Other sizes share
// the last name; Info prints the number beside it, so they can still be told apart.
const char* HeaderName(uint32_t Size) {
  switch (Size) {
    case 12:
      return "core";
    case 40:
      return "info";
    case 108:
      return "V4";
    case 124:
      return "V5";
    default:
      return "info (extended)";
  }
}

int Info(const std::vector<std::string_view>& Args) {
  if (Args.size() != 1) return UsageError("bmp info takes one bitmap file");
  std::string data, error;
  rtl::TMemoryStream s;
  if (!ReadStream(Args[0], data, s, error)) return CommandFailed("bmp info", error);
  try {
    // Works on the raw bytes, while the transparent colour is read through the stream; that is why
    // ReadStream fills both. Both calls come before the first output, so a file that makes either
    // throw prints an error and no half report.
    const vcl::TBmpInfo info =
        vcl::ReadBmpInfo(reinterpret_cast<const uint8_t*>(data.data()), data.size());
    const rtl::TColor transparent = kf::GetBmpDefTransparentColor(&s);
    char colour[16];
    // "$" and eight hex digits with the closing zero take 10 of the 16 characters. The cast shows
    // a negative colour as its bit pattern: -1 becomes $FFFFFFFF.
    std::snprintf(colour, sizeof colour, "$%08X", static_cast<unsigned>(transparent));
    std::cout << "size: " << info.Width << "x" << info.Height << "\n"
              << "bits per pixel: " << info.BitCount << "\n"
              << "header: " << HeaderName(info.HeaderSize) << " (" << info.HeaderSize << " bytes)\n"
              << "compression: " << CompressionName(info.Compression) << "\n"
              << "rows: " << (info.TopDown ? "top-down" : "bottom-up") << "\n";
    // Deeper bitmaps hold colours in the pixels themselves rather than palette indexes, so the
    // line is left out for them.
    if (info.BitCount <= 8) std::cout << "palette: " << info.PaletteSize << " colours\n";
    std::cout << "default transparent colour: " << colour << "\n";
  } catch (const std::exception& e) {
    return CommandFailed("bmp info", std::string(Args[0]) + ": " + e.what());
  }
  return kExitOk;
}

int BmpCmd(const std::vector<std::string_view>& Args) {
  if (Args.empty()) return UsageError("bmp needs diff or info");
  // The check above guarantees a first argument, without which begin() + 1 would run past the end.
  // Diff and Info get only what follows the job name.
  const std::vector<std::string_view> rest(Args.begin() + 1, Args.end());
  if (Args[0] == "diff") return Diff(rest);
  if (Args[0] == "info") return Info(rest);
  return UsageError("bmp: unknown job " + std::string(Args[0]) + " (diff or info)");
}

// Expands to a static variable whose initializer registers the command before main() looks it up.
ZUV_COMMAND("bmp",
            "bmp diff A B [--multi] | bmp info FILE  rectangles where two bitmaps differ "
            "(L,T,R,B a line); a BMP's size, depth and transparent colour",
            BmpCmd);

}  // namespace
