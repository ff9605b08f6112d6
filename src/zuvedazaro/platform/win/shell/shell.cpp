/*
 * Parses the text form of a taskbar into an edge, a rectangle and flags, and answers
 * SHAppBarMessage queries from the current taskbar. Nothing is kept between calls here: the state
 * comes from CurrentTaskbar each time.
 */
#include "zuvedazaro/platform/win/shell/shell.h"

#include <charconv>
#include <string>
#include <vector>

#include "zuvedazaro/platform/rtl/strings.h"
#include "zuvedazaro/platform/win/system/metrics.h"

namespace zuv::win {

void CoTaskMemFree(PIDLIST_ABSOLUTE pv) { ILFree(pv); }

std::optional<std::optional<TTaskbar>> ParseTaskbar(std::string_view Text) {
  std::vector<std::string> items;
  size_t start = 0;
  while (true) {
    const size_t comma = Text.find(',', start);
    // Without a further comma the length is huge, and substr cuts it at the end of the text.
    items.push_back(rtl::LowerCase(rtl::Trim(Text.substr(start, comma - start))));
    if (comma == std::string_view::npos) break;
    start = comma + 1;
  }
  // The outer optional is empty for bad syntax, the inner one for a valid "no taskbar". "none,40"
  // is bad syntax, as none is not an edge.
  if (items.size() == 1 && (items[0] == "none" || items[0].empty())) {
    return std::optional<TTaskbar>();
  }
  TTaskbar bar;
  if (items[0] == "left") bar.Edge = ABE_LEFT;
  else if (items[0] == "top") bar.Edge = ABE_TOP;
  else if (items[0] == "right") bar.Edge = ABE_RIGHT;
  else if (items[0] == "bottom") bar.Edge = ABE_BOTTOM;
  else return std::nullopt;
  int32_t thickness = 40;
  for (size_t i = 1; i < items.size(); ++i) {
    const std::string& item = items[i];
    if (item == "autohide") {
      bar.AutoHide = true;
    } else if (item == "ontop") {
      bar.AlwaysOnTop = true;
    } else {
      int32_t n = 0;
      const auto [end, ec] = std::from_chars(item.data(), item.data() + item.size(), n);
      // The whole item must be a number from 1 to 4096, so 40px is refused. A later thickness
      // replaces an earlier one.
      if (ec != std::errc() || end != item.data() + item.size() || n <= 0 || n > 4096) {
        return std::nullopt;
      }
      thickness = n;
    }
  }
  // On a 1920 x 1080 screen "right,60" gives the rectangle 1860, 0, 1920, 1080.
  const int32_t w = GetSystemMetrics(SM_CXSCREEN), h = GetSystemMetrics(SM_CYSCREEN);
  switch (bar.Edge) {
    case ABE_LEFT: bar.Rect = rtl::Rect(0, 0, thickness, h); break;
    case ABE_TOP: bar.Rect = rtl::Rect(0, 0, w, thickness); break;
    case ABE_RIGHT: bar.Rect = rtl::Rect(w - thickness, 0, w, h); break;
    default: bar.Rect = rtl::Rect(0, h - thickness, w, h); break;
  }
  return std::optional<TTaskbar>(bar);
}

uintptr_t SHAppBarMessage(uint32_t dwMessage, APPBARDATA* pData) {
  if (pData == nullptr || pData->cbSize != sizeof(APPBARDATA)) return 0;
  const auto bar = CurrentTaskbar();
  switch (dwMessage) {
    case ABM_GETSTATE:
      if (!bar) return 0;
      return (bar->AutoHide ? ABS_AUTOHIDE : 0) | (bar->AlwaysOnTop ? ABS_ALWAYSONTOP : 0);
    case ABM_GETTASKBARPOS:
      if (!bar) return 0;
      pData->uEdge = bar->Edge;
      pData->rc = bar->Rect;
      return 1;
    default: return 0;
  }
}

}  // namespace zuv::win
