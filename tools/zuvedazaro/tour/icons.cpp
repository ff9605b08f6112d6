// Tour section of icons and cursors: the images of the sample icon and cursor, an icon made a
// cursor with a hot spot and back, the sample bitmap made an icon with its bottom-left colour
// transparent; then the icons of file types: the shell's small and large icon of a text file
// written as an icon file, the icon associated with the sample icon, and two small icons added
// to an image list. Everything is made in a folder of its own in the temporary folder.
#include "zuvedazaro/media/icons.h"

#include <filesystem>
#include <string>

#include "common/winpaths.h"
#include "tour/tour.h"
#include "zuvedazaro/files/contents.h"
#include "zuvedazaro/files/fileicons.h"
#include "zuvedazaro/media/cursors.h"
#include "zuvedazaro/platform/rtl/sysutils_files.h"
#include "zuvedazaro/platform/vcl/icons.h"
#include "zuvedazaro/platform/win/gdi/icons.h"
#include "zuvedazaro/platform/win/shell/fileinfo.h"
#include "zuvedazaro/system/folders.h"

namespace {

namespace fs = std::filesystem;
namespace kf = zuv::kelfunction;
namespace rtl = zuv::rtl;
namespace vcl = zuv::vcl;
namespace win = zuv::win;

// The kind comes from the type field stored in the file, where 2 marks a cursor, and not from the
// extension; any other value is printed as an icon. The images are listed in the order in which
// the loaded icon holds them.
void Describe(zuv::cli::TourContext& Ctx, const char* Label, const std::string& File) {
  vcl::TIcon icon;
  icon.LoadFromFile(File);
  Ctx.Out << "  " << Label << ": " << (icon.FileType() == 2 ? "cursor" : "icon") << " of "
          << icon.Images().size() << " image(s):";
  for (const vcl::TIconImage& i : icon.Images()) {
    Ctx.Out << " " << i.Width << "x" << i.Height << " " << i.BitCount << "-bit "
            << (i.Png ? "PNG" : "bitmap");
  }
  Ctx.Out << "\n";
}

// Counts the see-through pixels of an icon file: it loads the file, finds the icon object behind
// the handle and adds one for each mask pixel that is not zero. A set mask bit lets the background
// show, so the result lies between 0 and width times height.
int32_t Transparent(const std::string& File) {
  vcl::TIcon icon;
  icon.LoadFromFile(File);
  const auto obj = win::LookupIcon(icon.Handle());
  int32_t n = 0;
  for (int32_t y = 0; y < icon.Height(); ++y)
    for (int32_t x = 0; x < icon.Width(); ++x) n += obj->Mask->Value(x, y) != 0;
  return n;
}

// Each step works on the file written by the step before, so their order matters: app.ico becomes
// app.cur, and app.cur becomes back.ico. The result depends on the samples being found, the hot
// spot surviving the trip and BmpToIcon succeeding; the other findings are only printed.
bool CursorPart(zuv::cli::TourContext& Ctx, const std::string& Work) {
  std::string ico, cur, bmp;
  if (!zuv::cli::SampleName(Ctx, "images/app.ico", ico) ||
      !zuv::cli::SampleName(Ctx, "images/pointer.cur", cur) ||
      !zuv::cli::SampleName(Ctx, "images/tiles.bmp", bmp)) {
    return false;
  }
  Describe(Ctx, "samples/images/app.ico", ico);
  Describe(Ctx, "samples/images/pointer.cur", cur);
  const rtl::TPoint pointer = kf::GetCursorHotSpot(cur);
  Ctx.Out << "  GetCursorHotSpot(pointer.cur) = (" << pointer.X << ", " << pointer.Y << ")\n";
  // The two coordinates differ, so an exchange of X and Y would show up in the comparison at the
  // end.
  kf::Ico2Cur(ico, Work + "app.cur", rtl::TPoint{5, 9});
  const rtl::TPoint hot = kf::GetCursorHotSpot(Work + "app.cur");
  Ctx.Out << "  Ico2Cur(app.ico, app.cur, (5, 9)), then GetCursorHotSpot(app.cur) = (" << hot.X
          << ", " << hot.Y << ")\n";
  kf::Cur2Ico(Work + "app.cur", Work + "back.ico");
  // Icon and cursor files share one directory layout: the two words that hold the hot spot in a
  // cursor hold planes and bit count in an icon. Reading the "hot spot" of an icon therefore shows
  // whether 5 and 9 were replaced.
  const rtl::TPoint planes = kf::GetCursorHotSpot(Work + "back.ico");
  Ctx.Out << "  Cur2Ico(app.cur, back.ico): the first entry's planes and bit count now read "
          << planes.X << " and " << planes.Y << "\n";
  const bool made = kf::BmpToIcon(bmp, Work + "tiles.ico");
  Ctx.Out << "  BmpToIcon(tiles.bmp, tiles.ico): " << (made ? "done" : "failed");
  if (made) {
    Ctx.Out << ", " << Transparent(Work + "tiles.ico")
            << " of 32x32 pixels transparent (the bottom-left pixel's colour)";
  }
  Ctx.Out << "\n";
  return hot == (rtl::TPoint{5, 9}) && made;
}

bool FileTypePart(zuv::cli::TourContext& Ctx, const std::string& Work) {
  bool ok = true;
  // Small comes first: true must give a 16-pixel icon saved as txt16.ico, false a 32-pixel one
  // saved as txt32.ico.
  for (const bool small : {true, false}) {
    // Nothing in this part creates a file of this name, so the icon has to be found from the name
    // alone.
    const win::HICON h = kf::GetFileIcon("Quarterly Report.txt", small);
    if (h == 0) return false;
    const auto obj = win::LookupIcon(h);
    const int32_t size = obj->Mask->Width();
    // PNG data kept with the icon is taken as the sign that the picture came from the icon theme;
    // without it the built-in picture is reported.
    const bool theme = !obj->Png.empty();
    const std::string file = Work + (small ? "txt16.ico" : "txt32.ico");
    kf::SaveIcon(h, file);
    Ctx.Out << "  GetFileIcon(\"Quarterly Report.txt\", " << (small ? "True" : "False") << "): a "
            << size << "x" << size << " icon, "
            << (theme ? "the icon theme's" : "the built-in text picture")
            << "; SaveIcon writes it as " << (small ? "txt16.ico" : "txt32.ico") << " ("
            << kf::GetFileSize(file) << " bytes)\n";
    // A wrong size is remembered instead of ending the loop, so both sizes are still printed.
    ok = ok && size == (small ? 16 : 32);
  }
  std::string ico;
  if (!zuv::cli::SampleName(Ctx, "images/app.ico", ico)) return false;
  const win::HICON own = kf::GetFileIcon2(ico);
  const auto own_obj = win::LookupIcon(own);
  Ctx.Out << "  GetFileIcon2(app.ico): its own first image, "
          << (own_obj ? std::to_string(own_obj->Mask->Width()) : std::string("no")) << "x"
          << (own_obj ? std::to_string(own_obj->Mask->Width()) : std::string("")) << "\n";
  // Below, own_obj is only tested for having been found; its contents are not read after the
  // handle is gone.
  win::DestroyIcon(own);
  // The list starts empty, so the two additions must return the indexes 0 and 1, which the result
  // checks.
  vcl::TImageList list;
  const int32_t a = kf::AddFileIconToIL("notes.txt", &list);
  const int32_t b = kf::AddFileIconToIL("setup.exe", &list);
  Ctx.Out << "  AddFileIconToIL: notes.txt at index " << a << ", setup.exe at index " << b
          << " of a 16x16 image list\n";
  return ok && own_obj && a == 0 && b == 1;
}

bool IconsTour(zuv::cli::TourContext& Ctx) {
  return zuv::cli::InTempFolder(Ctx, [&](const std::string& Work) {
    bool ok = false;
    try {
      // The file type part runs only when the cursor part succeeded. An exception from either is
      // printed and leaves ok false, so the clean-up below still runs.
      ok = CursorPart(Ctx, Work) && FileTypePart(Ctx, Work);
    } catch (const std::exception& e) {
      Ctx.Out << "  failed: " << e.what() << "\n";
    }
    // These are the files the two parts write into the folder; a part that writes another one
    // needs its name added here. After an early failure some of them do not exist, yet all names
    // are still passed.
    for (const char* n : {"app.cur", "back.ico", "tiles.ico", "txt16.ico", "txt32.ico"}) {
      kf::DeleteFileEx(Work + n);
    }
    return ok;
  });
}

}  // namespace

ZUV_TOUR_SECTION(82, "Icons and cursors, and the icons of file types", IconsTour);
