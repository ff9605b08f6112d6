/*
 * Formats points, sizes, rectangles, addresses and variants as text and either shows the text at
 * once or returns it. Overload resolution picks the formatter, and the msg overloads end in
 * vcl::ShowMessage, while MsgBox calls the system message box with a style built by MsgBoxStyle.
 * The remaining two functions append a line to a log file and look up system error texts. No state
 * is kept between calls, so they can be called in any order.
 */
#include "zuvedazaro/frame/debug.h"

#include <string>

#include "zuvedazaro/platform/rtl/datetime.h"
#include "zuvedazaro/platform/rtl/exceptions.h"
#include "zuvedazaro/platform/rtl/floattext.h"
#include "zuvedazaro/platform/rtl/format.h"
#include "zuvedazaro/platform/rtl/strings.h"
#include "zuvedazaro/platform/rtl/sysutils_files.h"
#include "zuvedazaro/platform/vcl/application.h"
#include "zuvedazaro/platform/vcl/dialogs.h"
#include "zuvedazaro/platform/win/kernel/errors.h"
#include "zuvedazaro/platform/win/files/files.h"

namespace zuv::kelfunction {

void msg(const AnsiString& S) { vcl::ShowMessage(S); }
// A null pointer is shown as an empty message, so the string is not built from null.
void msg(const char* S) { vcl::ShowMessage(S != nullptr ? S : ""); }
void msg() { vcl::ShowMessage(""); }

void msg(rtl::TPoint Point) {
  vcl::ShowMessage("X=" + rtl::IntToStr(Point.X) + "\r\nY=" + rtl::IntToStr(Point.Y));
}

void msg(rtl::TSize Size) {
  vcl::ShowMessage("cx:" + rtl::IntToStr(Size.cx) + "\r\ncy:" + rtl::IntToStr(Size.cy));
}

void msg(const rtl::TRect& Rect) {
  vcl::ShowMessage(rtl::Format("left      :%d\r\ntop      :%d\r\nright    :%d\r\nbottom:%d",
                               {Rect.Left, Rect.Top, Rect.Right, Rect.Bottom}));
}

void msg(const void* P) {
  AnsiString text = "$";
  // One is the minimum digit count, so a null pointer still gives "$0", and address 255 gives
  // "$FF".
  text += rtl::IntToHex(static_cast<int64_t>(reinterpret_cast<uintptr_t>(P)), 1);
  vcl::ShowMessage(text);
}

void msg(const rtl::Variant& V) {
  const rtl::TVarType type = V.VarType();
  AnsiString text;
  switch (type) {
    case rtl::varBoolean:
      text = V == rtl::Variant(true) ? "true" : "false";
      break;
    case rtl::varDate: {
      const rtl::TDateTime value = V.AsDate();
      // A date value counts days, with the time of day as its fraction: 0.5 shows only the time
      // for noon, while 1.5 also shows a date. Exactly 1 still counts as time alone.
      text = value > 1 ? rtl::DateTimeToStr(value) : rtl::TimeToStr(value);
      break;
    }
    case rtl::varInt64:
      text = rtl::IntToStr(V.AsInt64());
      break;
    case rtl::varString:
    case rtl::varOleStr:
      text = V.AsString();
      break;
    // These kinds share one path through 32 bits, so a varLongWord of 4294967295 is shown as -1.
    case rtl::varSmallint:
    case rtl::varInteger:
    case rtl::varShortInt:
    case rtl::varByte:
    case rtl::varWord:
    case rtl::varLongWord:
      // The 32-bit integer value: a long word above the signed range wraps.
      text = rtl::IntToStr(static_cast<int32_t>(static_cast<uint32_t>(V.AsInt64())));
      break;
    case rtl::varSingle:
    case rtl::varDouble:
    case rtl::varCurrency:
      text = rtl::FloatToStr(V.AsDouble());
      break;
    default:
      return;  // empty, null, arrays and other kinds show nothing
  }
  vcl::ShowMessage(text);
}

AnsiString DataStr(bool B) { return B ? "True" : "False"; }

AnsiString DataStr(rtl::TPoint Point) { return rtl::Format("X:%d Y:%d", {Point.X, Point.Y}); }

AnsiString DataStr(rtl::TSize Size) { return rtl::Format("cx:%d cy:%d", {Size.cx, Size.cy}); }

AnsiString DataStr(const rtl::TRect& Rect) {
  return rtl::Format("Left:  %d\r\ntop:   %d\r\nright: %d\r\nbottom: %d",
                     {Rect.Left, Rect.Top, Rect.Right, Rect.Bottom});
}

AnsiString DataStr(const void* P) {
  // Addresses that differ only above bit 31 give the same text, and low bits of 0xFFFFFFFF give
  // "-1".
  return rtl::IntToStr(static_cast<int32_t>(static_cast<uint32_t>(reinterpret_cast<uintptr_t>(P))));
}

// Picks exactly one flag from each of three independent groups and ORs them onto the top-most
// flag; the default branches catch codes out of range. Codes 3, 2, 2 give MB_TOPMOST, MB_YESNO,
// MB_ICONQUESTION and MB_DEFBUTTON2 together.
uint32_t MsgBoxStyle(int32_t Buttons, int32_t Icon, int32_t DefaultButton) {
  uint32_t style = vcl::MB_TOPMOST;
  switch (Buttons) {
    case 2:
      style |= vcl::MB_OKCANCEL;
      break;
    case 3:
      style |= vcl::MB_YESNO;
      break;
    case 4:
      style |= vcl::MB_YESNOCANCEL;
      break;
    default:
      style |= vcl::MB_OK;
  }
  switch (Icon) {
    case 2:
      style |= vcl::MB_ICONQUESTION;
      break;
    case 3:
      style |= vcl::MB_ICONHAND;
      break;
    case 4:
      style |= vcl::MB_ICONEXCLAMATION;
      break;
    default:
      style |= vcl::MB_ICONASTERISK;
  }
  switch (DefaultButton) {
    case 2:
      style |= vcl::MB_DEFBUTTON2;
      break;
    case 3:
      style |= vcl::MB_DEFBUTTON3;
      break;
    case 4:
      style |= vcl::MB_DEFBUTTON4;
      break;
    default:
      style |= vcl::MB_DEFBUTTON1;
  }
  return style;
}

int32_t MsgBox(const AnsiString& Text, int32_t Buttons, int32_t Icon, int32_t DefaultButton) {
  // Held in a local so that the pointer from c_str stays valid while the box is open.
  const AnsiString caption = vcl::Application->Title();
  return vcl::MessageBoxA(vcl::Application->Handle(), Text.c_str(), caption.c_str(),
                          MsgBoxStyle(Buttons, Icon, DefaultButton));
}

void MsgF(const AnsiString& S) {
  rtl::AppendToFile("c:\\MsgF.txt", rtl::DateTimeToStr(rtl::Now()) + "\t" + S + "\r\n");
}

AnsiString ErrorLookup(uint32_t Code) {
  // The text goes into the caller's buffer, as no allocation flag is given, so there is nothing to
  // free afterwards. Language 0 leaves the choice of language to the system.
  char buffer[1024] = {};
  const win::DWORD n = win::FormatMessageA(win::FORMAT_MESSAGE_FROM_SYSTEM, nullptr, Code, 0,
                                           buffer, sizeof buffer, nullptr);
  if (n == 0) return {};
  // The text ends at its first NUL, whatever length the call reports.
  std::size_t length = 0;
  while (length < n && buffer[length] != '\0') ++length;
  return AnsiString(buffer, length);
}

}  // namespace zuv::kelfunction
