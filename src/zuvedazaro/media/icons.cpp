/*
 * Writes icon files, either from an icon handle or from a bitmap that is first turned into one.
 * Both routes end in a TIcon that holds the handle and saves it. The bitmap route derives a colour
 * image and a monochrome mask of equal size through a chain of replacements, draws and an XOR, and
 * each step relies on the pixels the step before it left.
 */
#include "zuvedazaro/media/icons.h"

#include <memory>

#include "zuvedazaro/platform/rtl/exceptions.h"
#include "zuvedazaro/platform/vcl/graphics.h"
#include "zuvedazaro/platform/vcl/icons.h"
#include "zuvedazaro/platform/win/gdi/icons.h"
#include "zuvedazaro/platform/win/system/metrics.h"

namespace zuv::kelfunction {

namespace {

// Black pixels are parked in this colour while black marks the transparent ones.
constexpr rtl::TColor kMarker = 0x00F8F9FA;

// Image := Image with every pixel of From replaced by To, through the canvas's brush copy on a
// work bitmap filled with To.
void ReplaceColour(vcl::TBitmap& Image, const rtl::TRect& R, rtl::TColor From, rtl::TColor To) {
  // R has to start at (0, 0), because the work bitmap is sized from Right and Bottom alone.
  vcl::TBitmap work;
  work.SetPixelFormat(Image.PixelFormat());
  work.SetSize(R.Right, R.Bottom);
  work.Canvas()->Brush()->SetColor(To);
  work.Canvas()->FillRect(R);
  work.Canvas()->BrushCopy(R, &Image, R, From);
  Image.Assign(&work);
}

}  // namespace

void SaveIcon(win::HICON Icon, const AnsiString& FileName) {
  vcl::TIcon icon;
  icon.SetHandle(Icon);
  if (icon.Handle() == 0 || !win::LookupIcon(icon.Handle())) {
    throw rtl::EInvalidGraphic("Icon image is empty");
  }
  icon.SaveToFile(FileName);
}

bool BmpToIcon(const AnsiString& BmpFile, const AnsiString& IcoFile) {
  vcl::TBitmap source;
  source.LoadFromFile(BmpFile);
  try {
    const int32_t w = win::GetSystemMetrics(win::SM_CXICON);
    const int32_t h = win::GetSystemMetrics(win::SM_CYICON);
    const rtl::TRect r{0, 0, w, h};
    vcl::TBitmap image;
    image.SetPixelFormat(vcl::pf24bit);
    image.SetSize(w, h);
    image.Canvas()->Draw(0, 0, &source);
    const rtl::TColor key = image.Canvas()->Pixels(0, h - 1);
    vcl::TBitmap mask;
    mask.SetPixelFormat(vcl::pf24bit);
    mask.SetSize(w, h);
    mask.Canvas()->Brush()->SetColor(vcl::clWhite);
    mask.Canvas()->FillRect(r);
    // Black is about to mean transparent, so real black moves aside first; once the key is black
    // too, the two could not be told apart.
    if (key != vcl::clBlack) ReplaceColour(image, r, vcl::clBlack, kMarker);
    ReplaceColour(image, r, key, vcl::clBlack);
    image.SetTransparent(true);
    image.SetTransparentColor(vcl::clBlack);
    mask.Canvas()->Draw(0, 0, &image);
    image.SetTransparent(false);
    // The mask now holds white at key pixels and the image's colour elsewhere. XOR with the image
    // gives white ^ black = white there and x ^ x = black elsewhere, so white marks transparent.
    mask.Canvas()->SetCopyMode(vcl::cmSrcInvert);
    mask.Canvas()->CopyRect(r, image.Canvas(), r);
    mask.SetMonochrome(true);
    ReplaceColour(image, r, kMarker, vcl::clBlack);
    win::ICONINFO info;
    info.fIcon = win::TRUE;
    info.hbmMask = mask.Handle();
    info.hbmColor = image.Handle();
    const win::HICON handle = win::CreateIconIndirect(info);
    if (handle == 0) return false;
    vcl::TIcon icon;
    icon.SetHandle(handle);
    icon.SaveToFile(IcoFile);
    return true;
  } catch (const rtl::Exception&) {
    return false;
  }
}

}  // namespace zuv::kelfunction
