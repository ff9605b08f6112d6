// zuvedazaro image size|convert|resize|thumbnail|filter: image files through the GDI+
// stand-in and GDIPUtils. The output format follows OUT's extension (.bmp, .png, .jpg or
// .jpeg); an output file is put in place only when it is complete; every error is one line
// and exit status 1.
#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <iostream>
#include <memory>
#include <string>

#include "commands/commands.h"
#include "common/fileio.h"
#include "zuvedazaro/GDIPUtils.h"
#include "zuvedazaro/geometry/fitting.h"
#include "zuvedazaro/platform/rtl/exceptions.h"

namespace {

using namespace zuv::cli;
namespace gp = zuv::gdiplus;
namespace gu = zuv::GDIPUtils;
namespace rtl = zuv::rtl;

// Used for loading and for encoding. A status without its own case gets the damaged-data text, so
// a new status that means something else needs a case here.
const char* StatusText(gp::Status S) {
  switch (S) {
    case gp::Ok: return "ok";
    case gp::OutOfMemory: return "the image is larger than the pixel limit (ZUV_MAX_PIXELS)";
    case gp::UnknownImageFormat: return "not an image format that can be read (BMP, PNG, JPEG, GIF)";
    case gp::InvalidParameter: return "invalid parameter";
    case gp::FileNotFound: return "file not found";
    default: return "the image data is damaged or cut short";
  }
}

// The image in file Name; null with Error set.
std::unique_ptr<gp::TGPBitmap> Load(std::string_view Name, std::string& Error) {
  std::string data;
  if (!ReadAllInput(Name, data, Error)) return nullptr;
  TBytesStream s(data);
  rtl::TStreamAdapter a(&s);
  auto image = std::make_unique<gp::TGPBitmap>(&a);
  gp::Status st = image->GetLastStatus();
  // A good header does not prove that the pixels can be decoded. Asking for them here, and reading
  // the status again when there are none, makes damaged data fail while loading instead of in the
  // middle of a later drawing or save.
  if (st == gp::Ok && !image->Pixels()) st = image->GetLastStatus();
  if (st != gp::Ok) {
    Error = std::string(Name) + ": " + StatusText(st);
    return nullptr;
  }
  return image;
}

// "photo.JPG" gives ".jpg" and so image/jpeg. A name without a dot gives an empty extension and is
// refused, which also rules out "-" as the output.
bool EncoderFor(std::string_view Out, gp::TCLSID& Clsid, std::string& Error) {
  // substr throws when its start lies past the end, so a missing dot is turned into the size of
  // the name, which yields an empty string.
  std::string ext(Out.substr(std::min(Out.size(), Out.rfind('.') == std::string_view::npos
                                                       ? Out.size()
                                                       : Out.rfind('.'))));
  // The lambda takes unsigned char because tolower is undefined for negative values, which bytes
  // above 127 would be where char is signed.
  std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
  const char* mime = ext == ".png"                      ? "image/png"
                     : ext == ".bmp"                    ? "image/bmp"
                     : (ext == ".jpg" || ext == ".jpeg") ? "image/jpeg"
                                                        : nullptr;
  if (!mime) {
    Error = std::string(Out) + ": the output format is chosen by the extension .bmp, .png, .jpg or .jpeg";
    return false;
  }
  gp::GetEncoderClsid(mime, &Clsid);
  return true;
}

// Writes Image to Out in the format of its extension (JPEG at Quality).
int Save(std::string_view Command, gp::TGPImage* Image, std::string_view Out, std::string_view In,
         uint32_t Quality) {
  gp::TCLSID clsid;
  std::string error;
  // The format is settled before WriteOutput is called, so an unsupported extension never touches
  // the output file.
  if (!EncoderFor(Out, clsid, error)) return CommandFailed(Command, error);
  gp::TEncoderParameters params;
  params.Count = 1;
  // The parameter holds the address of Quality, not its value. Quality is this function's own copy
  // and outlives the Save call below, as it must.
  params.Parameter[0] =
      gp::TEncoderParameter{gp::EncoderQuality, 1, gp::EncoderParameterValueTypeLong, &Quality};
  gp::Status st = gp::Ok;
  const bool ok = WriteOutput(Out, In, [&](rtl::TStream* S) {
    rtl::TStreamAdapter a(S);
    st = Image->Save(&a, clsid, &params);
    // The callback returns nothing, so throwing is its way to report a failed encoding; a plain
    // return would make a half-written output look finished.
    if (st != gp::Ok) throw rtl::EWriteError(std::string("cannot encode: ") + StatusText(st));
  }, error);
  return ok ? kExitOk : CommandFailed(Command, error);
}

// The whole text must be a number: "12" passes, "12x" and "" fail. Limits are left to the callers,
// which check them before narrowing the 64-bit value.
bool ParseInt(std::string_view S, int64_t& V) {
  const auto r = std::from_chars(S.data(), S.data() + S.size(), V);
  return r.ec == std::errc() && r.ptr == S.data() + S.size();
}
// stof throws both for text that is no number and for a value out of range; either becomes false.
// Comparing n with the length refuses "1.5x". "nan" and "inf" do pass, so callers must test for
// them.
bool ParseFloat(std::string_view S, float& V) {
  try {
    size_t n = 0;
    V = std::stof(std::string(S), &n);
    return n == S.size();
  } catch (...) {
    return false;
  }
}
// "640x480" splits at index 3 into 640 and 480; a capital X is not accepted. The limit of 1000000
// a side keeps the casts to int32_t exact, and W and H stay unchanged on failure.
bool ParseBox(std::string_view S, int32_t& W, int32_t& H) {
  const size_t x = S.find('x');
  int64_t w, h;
  if (x == std::string_view::npos || !ParseInt(S.substr(0, x), w) || !ParseInt(S.substr(x + 1), h) ||
      w <= 0 || h <= 0 || w > 1000000 || h > 1000000)
    return false;
  W = static_cast<int32_t>(w);
  H = static_cast<int32_t>(h);
  return true;
}

// Files are handled one by one: a bad file is reported and the loop goes on. Since rc is never set
// back to kExitOk, one failure decides the exit code even when later files succeed.
int Size(const std::vector<std::string_view>& Args) {
  if (Args.empty()) return UsageError("image size takes one or more image files");
  int rc = kExitOk;
  for (const auto f : Args) {
    std::string data, error;
    if (!ReadAllInput(f, data, error)) {
      rc = CommandFailed("image size", error);
      continue;
    }
    TBytesStream s(data);
    rtl::TStreamAdapter a(&s);
    gp::TGPImage image(&a);  // headers only
    const gp::Status st = image.GetLastStatus();
    if (st != gp::Ok) {
      rc = CommandFailed("image size", std::string(f) + ": " + StatusText(st));
      continue;
    }
    std::cout << f << " " << image.GetWidth() << "x" << image.GetHeight() << "\n";
  }
  return rc;
}

int Convert(const std::vector<std::string_view>& Args) {
  std::vector<std::string_view> files;
  int64_t quality = 90;
  for (size_t i = 0; i < Args.size(); ++i) {
    if (Args[i] == "--quality") {
      // The range test comes before the value is cast to uint32_t further down, where a negative
      // number would turn into a huge one.
      if (i + 1 >= Args.size() || !ParseInt(Args[i + 1], quality) || quality < 0 || quality > 100)
        return UsageError("image convert: --quality takes a number from 0 to 100");
      ++i;
    } else {
      files.push_back(Args[i]);
    }
  }
  if (files.size() != 2) return UsageError("image convert takes IN OUT [--quality N]");
  std::string error;
  auto image = Load(files[0], error);
  if (!image) return CommandFailed("image convert", error);
  return Save("image convert", image.get(), files[1], files[0], static_cast<uint32_t>(quality));
}

// Serves resize and thumbnail. Thumbnail starts with fit set and knows no options, so a "--crop"
// there lands in pos, makes four arguments out of three and ends in the usage message.
int Resize(const std::vector<std::string_view>& Args, bool Thumbnail) {
  const char* name = Thumbnail ? "image thumbnail" : "image resize";
  std::vector<std::string_view> pos;
  bool fit = Thumbnail, crop = false;
  for (const auto a : Args) {
    if (!Thumbnail && a == "--fit") fit = true;
    else if (!Thumbnail && a == "--crop") crop = true;
    else pos.push_back(a);
  }
  int32_t w = 0, h = 0;
  // ParseBox comes last in the test because pos[2] exists only once the count is known to be 3. It
  // also fills w and h for the code below.
  if (pos.size() != 3 || (fit && crop) || !ParseBox(pos[2], w, h))
    return UsageError(std::string(name) + " takes IN OUT WIDTHxHEIGHT" +
                      (Thumbnail ? "" : " [--fit|--crop]"));
  std::string error;
  auto image = Load(pos[0], error);
  if (!image) return CommandFailed(name, error);
  std::unique_ptr<gp::TGPImage> out;
  // There are three ways to size the result: crop leaves it to MakeFillCropImage, fit first
  // replaces w and h by the size GetFillSize works out, and with neither the image is stretched to
  // exactly the box.
  if (crop) {
    out = gu::MakeFillCropImage(image.get(), w, h);
  } else {
    if (fit) {
      const rtl::TSize s = zuv::kelfunction::GetFillSize(
          w, h, static_cast<int32_t>(image->GetWidth()), static_cast<int32_t>(image->GetHeight()),
          false);
      // A bitmap needs at least one pixel each way, so a side that comes out as 0 for a very long,
      // thin image is raised to 1.
      w = std::max(1, s.cx);
      h = std::max(1, s.cy);
    }
    if (Thumbnail) {
      out.reset(image->GetThumbnailImage(static_cast<uint32_t>(w), static_cast<uint32_t>(h)));
    } else {
      auto b = std::make_unique<gp::TGPBitmap>(w, h);
      gp::TGPGraphics g(b.get());
      const gp::Status st = g.DrawImage(image.get(), 0, 0, w, h);
      if (st != gp::Ok) return CommandFailed(name, StatusText(st));
      out = std::move(b);
    }
  }
  // The crop and thumbnail calls report trouble through the new image's status; the drawing branch
  // has already returned if drawing failed.
  if (out->GetLastStatus() != gp::Ok) return CommandFailed(name, "cannot make the new image");
  return Save(name, out.get(), pos[1], pos[0], 90);
}

int Filter(const std::vector<std::string_view>& Args) {
  if (Args.empty()) return UsageError("image filter takes grey|invert|threshold N|brightness B C|relief ANGLE DEPTH IN OUT");
  const std::string_view kind = Args[0];
  // The number of values between the filter's name and IN; 99 marks an unknown filter. "threshold
  // 128 a.png b.png" has 1 + 1 + 2 = 4 arguments.
  const size_t params = kind == "threshold" ? 1 : kind == "brightness" || kind == "relief" ? 2
                        : kind == "grey" || kind == "invert"                              ? 0
                                                                                           : 99;
  if (params == 99) return UsageError("image filter: unknown filter " + std::string(kind));
  if (Args.size() != 1 + params + 2)
    return UsageError("image filter " + std::string(kind) + " takes " +
                      (params == 0 ? "" : params == 1 ? "N " : kind == "relief" ? "ANGLE DEPTH " : "B C ") +
                      "IN OUT");
  int64_t n1 = 0, n2 = 0;
  float angle = 0;
  if (kind == "relief") {
    // ParseFloat lets "nan" and "inf" through, hence the isfinite test. The depth is limited
    // before its cast to uint32_t.
    if (!ParseFloat(Args[1], angle) || !std::isfinite(angle) || !ParseInt(Args[2], n2) || n2 < 0 ||
        n2 > gu::MaxReliefDepth)
      return UsageError("image filter relief: ANGLE is a number of degrees, DEPTH 0 to " +
                        std::to_string(gu::MaxReliefDepth));
  } else if (params >= 1) {
    // For threshold n2 keeps its 0, so testing both ranges suits one value as well as two.
    if (!ParseInt(Args[1], n1) || (params == 2 && !ParseInt(Args[2], n2)) || n1 < INT32_MIN ||
        n1 > INT32_MAX || n2 < INT32_MIN || n2 > INT32_MAX)
      return UsageError("image filter " + std::string(kind) + ": the values are whole numbers");
  }
  // With two values before them IN is Args[3] and OUT is Args[4]; without values they are Args[1]
  // and Args[2].
  const std::string_view in = Args[1 + params], out = Args[2 + params];
  std::string error;
  auto loaded = Load(in, error);
  if (!loaded) return CommandFailed("image filter", error);
  // The filters work on a 32bppARGB copy.
  gp::TGPBitmap b(static_cast<int32_t>(loaded->GetWidth()), static_cast<int32_t>(loaded->GetHeight()));
  {
    // The block ends the graphics object's life before the filters start to change the bitmap it
    // draws on.
    gp::TGPGraphics g(&b);
    g.DrawImage(loaded.get(), 0, 0, b.GetWidth(), b.GetHeight());
  }
  try {
    // Unknown names were refused above, so the final else can only be relief. The filters change b
    // in place, and b is what gets saved.
    if (kind == "grey") gu::GdipGray(&b);
    else if (kind == "invert") gu::GdipInvert(&b);
    else if (kind == "threshold") gu::GdipTwoValues(&b, static_cast<uint32_t>(n1));
    else if (kind == "brightness")
      gu::GdipBrightnessAndContrast(&b, static_cast<int32_t>(n1), static_cast<int32_t>(n2), 128);
    else gu::GdipGraySculpture(&b, angle, static_cast<uint32_t>(n2), 100);
  } catch (const std::exception& e) {
    return CommandFailed("image filter", e.what());
  }
  return Save("image filter", &b, out, in, 90);
}

// The job word is cut off, so each job finds its own arguments from index 0.
int Run(const std::vector<std::string_view>& Args) {
  if (Args.empty()) return UsageError("image takes size, convert, resize, thumbnail or filter");
  const std::vector<std::string_view> rest(Args.begin() + 1, Args.end());
  if (Args[0] == "size") return Size(rest);
  if (Args[0] == "convert") return Convert(rest);
  if (Args[0] == "resize") return Resize(rest, false);
  if (Args[0] == "thumbnail") return Resize(rest, true);
  if (Args[0] == "filter") return Filter(rest);
  return UsageError("image: unknown job " + std::string(Args[0]) +
                    " (size, convert, resize, thumbnail or filter)");
}

}  // namespace

ZUV_COMMAND("image",
            "image size FILE... | convert IN OUT [--quality N] | resize IN OUT WxH [--fit|--crop] "
            "| thumbnail IN OUT WxH | filter grey|invert|threshold N|brightness B C|relief ANGLE "
            "DEPTH IN OUT   image files through GDI+",
            Run);
