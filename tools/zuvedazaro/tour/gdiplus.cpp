// Tour section of GDI+ images: reads the sample images, prints their sizes, then makes a
// thumbnail, a greyed copy and a relief of the sample photo in a folder of its own in the
// temporary folder and prints their sizes and average grey levels.
#include <filesystem>
#include <memory>
#include <string>

#include "tour/tour.h"
#include "zuvedazaro/GDIPUtils.h"
#include "zuvedazaro/files/contents.h"
#include "zuvedazaro/platform/rtl/sysutils_files.h"
#include "zuvedazaro/system/folders.h"

namespace {

namespace gp = zuv::gdiplus;
namespace gu = zuv::GDIPUtils;
namespace kf = zuv::kelfunction;
namespace rtl = zuv::rtl;

// A file that cannot be read gives nullptr, but bytes that are no image give an object whose
// status is not Ok, so a caller has two things to test.
std::unique_ptr<gp::TGPBitmap> LoadSample(zuv::cli::TourContext& Ctx, const char* Name) {
  std::string data;
  if (!zuv::cli::ReadSample(Ctx, std::filesystem::path("images") / Name, data)) return nullptr;
  rtl::TStringStream s(data);
  rtl::TStreamAdapter a(&s);
  return std::make_unique<gp::TGPBitmap>(&a);
}

// A 32bppARGB copy of Image to filter.
std::unique_ptr<gp::TGPBitmap> Copy(gp::TGPImage* Image) {
  auto b = std::make_unique<gp::TGPBitmap>(static_cast<int32_t>(Image->GetWidth()),
                                           static_cast<int32_t>(Image->GetHeight()));
  gp::TGPGraphics g(b.get());
  // The size is passed explicitly because GDI+ otherwise scales an image by its resolution, and a
  // photo with another dpi than the new bitmap would not fill it exactly.
  g.DrawImage(Image, 0, 0, static_cast<int32_t>(Image->GetWidth()),
              static_cast<int32_t>(Image->GetHeight()));
  return b;
}

bool Report(zuv::cli::TourContext& Ctx, const std::string& File, const char* What) {
  const rtl::TSize s = gu::GPImageSize(File);
  gp::TGPBitmap back(rtl::WideString(File.begin(), File.end()));
  // The file is opened twice, once for its size and once as a bitmap, and either one failing
  // counts as unreadable; a width of 0 stands for a size that could not be found.
  if (back.GetLastStatus() != gp::Ok || s.cx == 0) {
    Ctx.Out << "  " << What << ": cannot read it back\n";
    return false;
  }
  Ctx.Out << "  " << What << " " << rtl::ExtractFileName(File) << ": " << s.cx << "x" << s.cy
          << ", average grey " << gu::GdipAverageGray(&back) << "\n";
  return true;
}

bool Images(zuv::cli::TourContext& Ctx, const std::string& Work) {
  for (const char* f : {"sunset.jpg", "night.jpg", "badge.png", "dot.gif", "tiles.bmp"}) {
    auto img = LoadSample(Ctx, f);
    if (!img || img->GetLastStatus() != gp::Ok) return false;
    Ctx.Out << "  " << f << ": " << img->GetWidth() << "x" << img->GetHeight() << "\n";
  }
  auto photo = LoadSample(Ctx, "sunset.jpg");
  // Only the pointer is tested, as the loop above has already checked the status of this same
  // sample.
  if (!photo) return false;
  // GDI+ hands the thumbnail over as a new image that the caller has to free, so it goes straight
  // into a unique_ptr.
  const std::unique_ptr<gp::TGPImage> thumb(photo->GetThumbnailImage(24, 16));
  gu::SaveGPImage(thumb.get(), Work + "\\thumb.png", gu::itPng, 100);
  // The filters change the bitmap they are given, so each works on a fresh copy and the relief
  // starts from the photo in colour, not from the grey version.
  auto grey = Copy(photo.get());
  gu::GdipGray(grey.get());
  gu::SaveGPImage(grey.get(), Work + "\\grey.jpg", gu::itJpeg, 90);
  auto relief = Copy(photo.get());
  gu::GdipGraySculpture(relief.get(), 45, 3, 100);
  gu::SaveGPImage(relief.get(), Work + "\\relief.png", gu::itPng, 100);
  bool ok = Report(Ctx, Work + "\\thumb.png", "thumbnail");
  // Report stands before the && so that it runs, and prints its line, even when an earlier file
  // has failed.
  ok = Report(Ctx, Work + "\\grey.jpg", "greyed") && ok;
  ok = Report(Ctx, Work + "\\relief.png", "relief at 45 degrees, depth 3") && ok;
  return ok;
}

bool GdiplusTour(zuv::cli::TourContext& Ctx) {
  return zuv::cli::InTempFolder(Ctx, [&](const std::string& Folder) {
    // Folder ends in a backslash. Images adds its own in front of each name, so the last character
    // is dropped here, while the deletion below uses Folder as it is.
    const std::string work = Folder.substr(0, Folder.size() - 1);
    bool ok = false;
    // Exceptions are caught inside the callback so that the deletion below runs after a failure
    // too.
    try {
      ok = Images(Ctx, work);
    } catch (const std::exception& e) {
      Ctx.Out << "  failed: " << e.what() << "\n";
    }
    // This comes after Images has returned and its bitmaps are gone, because GDI+ keeps a file
    // open as long as a bitmap read from it exists. Files that were not made are tried as well,
    // and the results are ignored.
    for (const char* f : {"thumb.png", "grey.jpg", "relief.png"}) kf::DeleteFileEx(Folder + f);
    return ok;
  });
}

}  // namespace

ZUV_TOUR_SECTION(76, "GDI+ images: sizes, thumbnails, grey and relief", GdiplusTour);
