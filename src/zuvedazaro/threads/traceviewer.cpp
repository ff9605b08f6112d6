#include "zuvedazaro/threads/traceviewer.h"

#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "zuvedazaro/platform/locale/codepage.h"
#include "zuvedazaro/platform/rtl/datetime.h"
#include "zuvedazaro/platform/rtl/exceptions.h"
#include "zuvedazaro/platform/rtl/format.h"
#include "zuvedazaro/platform/win/process/console.h"
#include "zuvedazaro/threads/log.h"

namespace zuv::kelLog {

namespace {

// The characters that change the direction of the text after them (marks, embeddings,
// overrides and isolates, with their terminators): printed as they are, they make the rest of
// the line read differently from what it holds.
bool ChangesDirection(char16_t C) {
  return C == 0x061C || C == 0x200E || C == 0x200F || (C >= 0x202A && C <= 0x202E) ||
         (C >= 0x2066 && C <= 0x2069);
}

// Control characters as escapes, so that a text stays on its line, cannot drive the terminal
// and cannot turn the rest of the line around.
std::u16string Printable(const std::u16string& Text) {
  std::u16string out;
  out.reserve(Text.size());
  for (char16_t c : Text) {
    if (c >= 0x20 && c != 0x7F && (c < 0x80 || c > 0x9F) && !ChangesDirection(c)) {
      out += c;
      continue;
    }
    char buf[8];
    if (c == u'\r') {
      std::snprintf(buf, sizeof buf, "\\r");
    } else if (c == u'\n') {
      std::snprintf(buf, sizeof buf, "\\n");
    } else if (c == u'\t') {
      std::snprintf(buf, sizeof buf, "\\t");
    } else if (c < 0x80) {
      std::snprintf(buf, sizeof buf, "\\x%02X", static_cast<unsigned>(c));
    } else {
      std::snprintf(buf, sizeof buf, "\\u%04X", static_cast<unsigned>(c));
    }
    for (const char* p = buf; *p != '\0'; ++p) out += static_cast<char16_t>(*p);
  }
  return out;
}

std::mutex g_current_lock;
TTraceViewer* g_current = nullptr;

win::BOOL OnConsoleCtrl(win::DWORD CtrlType) {
  (void)CtrlType;
  std::lock_guard guard(g_current_lock);
  if (g_current == nullptr) return win::FALSE;
  g_current->Stop();
  return win::TRUE;
}

}  // namespace

TTraceViewer::TTraceViewer(std::ostream& Out, uint32_t CodePage)
    : out_(Out), code_page_(CodePage != 0 ? CodePage : locale::TerminalCodePage()) {
  if (!locale::IsValidCodePage(code_page_)) code_page_ = locale::CP_UTF8;
}

TTraceViewer::~TTraceViewer() {
  const win::HWND h = hwnd_.load();
  if (h != 0 && win::IsWindow(h)) win::DestroyWindow(h);
}

bool TTraceViewer::Open() {
  if (hwnd_.load() != 0) return true;
  // Once per process; a class of that name registered by someone else is fine too, since
  // the window gets this procedure below.
  static const bool registered = [] {
    win::WNDCLASSA wc;
    wc.lpfnWndProc = &TTraceViewer::Proc;
    wc.lpszClassName = kTraceWindowClass;
    return win::RegisterClassA(&wc) != 0;
  }();
  (void)registered;
  const win::HWND h =
      win::CreateWindowExA(0, kTraceWindowClass, "Trace", 0, 0, 0, 0, 0, 0, 0, 0, nullptr);
  if (h == 0) return false;
  // No message is handled before this thread pumps, so nothing arrives before these are set.
  win::SetWindowLongPtrA(h, win::GWLP_USERDATA, reinterpret_cast<intptr_t>(this));
  win::SetWindowLongPtrA(h, win::GWLP_WNDPROC, reinterpret_cast<intptr_t>(&TTraceViewer::Proc));
  hwnd_ = h;
  return true;
}

void TTraceViewer::Run() {
  const win::HWND h = hwnd_.load();
  if (stop_.load()) {
    if (h != 0) win::DestroyWindow(h);
    return;
  }
  win::MSG msg;
  while (win::IsWindow(h) && win::GetMessageA(&msg, 0, 0, 0) > 0) win::DispatchMessageA(&msg);
}

void TTraceViewer::Stop() {
  stop_.store(true);
  const win::HWND h = hwnd_.load();
  if (h != 0) win::PostMessageA(h, win::WM_CLOSE, 0, 0);
}

std::string TTraceViewer::FormatLine(rtl::TDateTime Time, uint32_t Pid, const std::u16string& Text,
                                     uint32_t CodePage) {
  std::string line;
  try {
    line = rtl::FormatDateTime("hh:nn:ss.zzz", Time, rtl::InvariantFormatSettings());
  } catch (const rtl::EConvertError&) {
    line = "??:??:??.???";
  }
  line += " [" + std::to_string(Pid) + "] ";
  line += locale::WideToMultiByte(CodePage, Printable(Text));
  line += '\n';
  return line;
}

void TTraceViewer::Receive(const win::COPYDATASTRUCT& Data) {
  std::u16string text(Data.lpData != nullptr ? Data.cbData / 2 : 0, u'\0');
  if (!text.empty()) std::memcpy(text.data(), Data.lpData, text.size() * 2);
  out_ << FormatLine(rtl::Now(), win::GetSendingProcessId(), text, code_page_);
  out_.flush();
}

win::LRESULT TTraceViewer::Proc(win::HWND H, win::UINT Msg, win::WPARAM W, win::LPARAM L) {
  auto* self = reinterpret_cast<TTraceViewer*>(win::GetWindowLongPtrA(H, win::GWLP_USERDATA));
  if (self != nullptr) {
    if (Msg == win::WM_COPYDATA && L != 0) {
      self->Receive(*reinterpret_cast<const win::COPYDATASTRUCT*>(L));
      return 1;
    }
    if (Msg == win::WM_DESTROY) {
      win::PostQuitMessage(0);
      return 0;
    }
  }
  return win::DefWindowProcA(H, Msg, W, L);
}

int RunTraceViewer(std::ostream& Out, std::ostream& Err) {
  if (const win::HWND other = win::FindWindowA(kTraceWindowClass, nullptr)) {
    win::DWORD pid = 0;
    win::GetWindowThreadProcessId(other, &pid);
    Err << "traceview: another trace viewer runs (process " << pid
        << "); each text goes to one of the two\n";
  }
  TTraceViewer viewer(Out);
  // Ctrl+C is caught before the window exists, so it can never end the program half-way.
  {
    std::lock_guard guard(g_current_lock);
    g_current = &viewer;
  }
  win::SetConsoleCtrlHandler(&OnConsoleCtrl, win::TRUE);
  struct Unhook {
    ~Unhook() {
      win::SetConsoleCtrlHandler(&OnConsoleCtrl, win::FALSE);
      std::lock_guard guard(g_current_lock);
      g_current = nullptr;
    }
  } unhook;
  if (!viewer.Open()) {
    Err << "traceview: cannot open the trace window: " << win::SysErrorMessage(win::GetLastError())
        << "\n";
    return 1;
  }
  if (!win::IsWindowPublished(viewer.Window())) {
    Err << "traceview: nothing can reach this trace window: the folder for window sockets was "
           "refused ("
        << win::SysErrorMessage(win::GetLastError())
        << "); it must be a folder of this user alone, not a link\n";
    return 1;
  }
  Err << "traceview: waiting for trace texts in process " << win::GetCurrentProcessId()
      << " (Ctrl+C ends)\n";
  Err.flush();
  viewer.Run();
  return 0;
}

}  // namespace zuv::kelLog
