// Windows and messages on Windows: the system's windows, classes and message queues (user32).
//
// The library's window procedures have the library's signature and types, so every class the
// library registers gets one system procedure, the thunk, which hands each message to the
// library's procedure of the window. The library's procedure of a class is kept by class atom;
// that of a window in the window's first extra bytes (taken from its class on the window's
// first message; GWLP_WNDPROC reads and replaces it).
//
// The thunk passes the system's parameters unchanged, except for the messages whose records
// the library declares itself: WM_NCCREATE and WM_CREATE get a CREATESTRUCTA with the names in
// the library's ANSI code page, WM_COPYDATA the library's COPYDATASTRUCT. DefWindowProcA gives
// the system the record it sent when it is handed the library's copy back.
//
// A C++ exception leaving a library procedure never crosses the system's frames: the thunk
// keeps it and the library call that let the message through (SendMessageA, DispatchMessageA,
// GetMessageA, CreateWindowExA, ...) throws it again once the system returns.
#include "zuvedazaro/platform/win/window/window.h"
#include "zuvedazaro/platform/win/window/window_internal.h"

#include <algorithm>
#include <cstring>
#include <exception>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "zuvedazaro/platform/locale/codepage.h"
#include "zuvedazaro/platform/win/gdi/handles_win32.h"
#include "zuvedazaro/platform/win/host/win32_api.h"

namespace zuv::win {

namespace {

// The offset of the library's procedure in the window's extra bytes.
constexpr int kProcSlot = 0;
constexpr int kSlotBytes = static_cast<int>(sizeof(LONG_PTR));

static_assert(sizeof(COPYDATASTRUCT) == sizeof(::COPYDATASTRUCT));
static_assert(sizeof(HWND) == sizeof(::HWND) && sizeof(LPARAM) == sizeof(::LPARAM) &&
              sizeof(WPARAM) == sizeof(::WPARAM) && sizeof(LRESULT) == sizeof(::LRESULT));

::HWND Sys(HWND H) noexcept { return reinterpret_cast<::HWND>(H); }
HWND Lib(::HWND H) noexcept { return reinterpret_cast<HWND>(H); }

std::wstring Wide(const char* S) {
  if (S == nullptr) return {};
  const rtl::WideString w = locale::MultiByteToWide(locale::GetACP(), S);
  return std::wstring(w.begin(), w.end());
}

std::string Ansi(const wchar_t* S, std::size_t Count) {
  return locale::WideToMultiByte(locale::GetACP(),
                                 std::u16string_view(reinterpret_cast<const char16_t*>(S), Count));
}

std::string Ansi(const wchar_t* S) { return S == nullptr ? std::string() : Ansi(S, std::wcslen(S)); }

using detail::CopyWindowText;

// A resource number in a name's place (the system's MAKEINTRESOURCE).
bool IsIntResource(const void* P) noexcept { return (reinterpret_cast<uintptr_t>(P) >> 16) == 0; }

::HINSTANCE Instance(HINSTANCE H) {
  return H != 0 ? reinterpret_cast<::HINSTANCE>(H) : ::GetModuleHandleW(nullptr);
}

// ---------------------------------------------------------------------------------------
// What the thunk knows about the message it is handing over. Plain pointers only: the
// thread-local storage of this compiler cannot run destructors at thread exit.

struct ThunkFrame {
  ::HWND Hwnd;
  ::UINT Msg;
  ::WPARAM WParam;
  ::LPARAM SystemLParam;  // what the system sent
  LPARAM LibraryLParam;   // what the library's procedure got
  bool Posted;            // taken from the queue by DispatchMessageA
  ThunkFrame* Outer;
};

thread_local ThunkFrame* t_frame = nullptr;
// The posted message DispatchMessageA is handing to the system, until the thunk takes it.
thread_local const ::MSG* t_dispatching = nullptr;
// An exception a library procedure threw, kept until the library call that let the message
// through returns.
thread_local std::exception_ptr* t_pending = nullptr;

void RethrowPending() {
  if (t_pending == nullptr) return;
  std::exception_ptr e = std::move(*t_pending);
  delete t_pending;
  t_pending = nullptr;
  std::rethrow_exception(e);
}

// A message that a thread of this process is sending (SendMessageA, SendMessageTimeoutA).
struct Outgoing {
  ::HWND Hwnd;
  ::UINT Msg;
  ::WPARAM WParam;
  ::LPARAM LParam;
  ::DWORD Thread;
};

// What the library keeps besides the system: the procedures of its classes, the messages its
// threads are sending, the repaint requests of its windows in call order (a window's list goes
// with its WM_NCDESTROY) and the input attachments it made. Never destroyed: threads ending
// while the program exits still use it.
struct Records {
  std::mutex Lock;
  std::map<::ATOM, WNDPROC> ClassProcs;
  std::vector<Outgoing> Sending;
  std::map<HWND, std::vector<TInvalidation>> Invalidations;
  std::set<std::pair<DWORD, DWORD>> Attached;
};

Records& State() {
  static Records* const records = new Records();
  return *records;
}

LRESULT CALLBACK Thunk(::HWND H, ::UINT Msg, ::WPARAM W, ::LPARAM L);

// Whether H is a window of a class the library registered (its procedure is the thunk).
bool IsLibraryWindow(::HWND H) {
  return ::IsWindow(H) &&
         ::GetWindowLongPtrW(H, GWLP_WNDPROC) == reinterpret_cast<LONG_PTR>(&Thunk);
}

WNDPROC ProcOf(::HWND H) {
  auto proc = reinterpret_cast<WNDPROC>(::GetWindowLongPtrW(H, kProcSlot));
  if (proc == nullptr) {
    const auto atom = static_cast<::ATOM>(::GetClassWord(H, GCW_ATOM));
    {
      std::lock_guard guard(State().Lock);
      auto it = State().ClassProcs.find(atom);
      if (it != State().ClassProcs.end()) proc = it->second;
    }
    if (proc != nullptr) ::SetWindowLongPtrW(H, kProcSlot, reinterpret_cast<LONG_PTR>(proc));
  }
  return proc;
}

LRESULT CALLBACK Thunk(::HWND H, ::UINT Msg, ::WPARAM W, ::LPARAM L) {
  ThunkFrame frame{H, Msg, W, L, static_cast<LPARAM>(L), false, t_frame};
  if (t_dispatching != nullptr && t_dispatching->hwnd == H && t_dispatching->message == Msg &&
      t_dispatching->wParam == W && t_dispatching->lParam == L) {
    frame.Posted = true;
    t_dispatching = nullptr;
  }
  const WNDPROC proc = ProcOf(H);
  if (proc == nullptr) return ::DefWindowProcW(H, Msg, W, L);
  // The records the library declares itself, built here for its procedure.
  CREATESTRUCTA create;
  std::string name, cls;
  COPYDATASTRUCT copy;
  LRESULT result = 0;
  t_frame = &frame;
  try {
    if ((Msg == WM_NCCREATE || Msg == WM_CREATE) && L != 0) {
      const auto* cs = reinterpret_cast<const ::CREATESTRUCTW*>(L);
      name = Ansi(cs->lpszName);
      if (cs->lpszClass != nullptr && !IsIntResource(cs->lpszClass)) cls = Ansi(cs->lpszClass);
      create.lpCreateParams = cs->lpCreateParams;
      create.hInstance = reinterpret_cast<HINSTANCE>(cs->hInstance);
      create.hwndParent = Lib(cs->hwndParent);
      create.lpszName = cs->lpszName != nullptr ? name.c_str() : nullptr;
      create.lpszClass = cls.c_str();
      frame.LibraryLParam = reinterpret_cast<LPARAM>(&create);
    } else if (Msg == WM_COPYDATA && L != 0) {
      const auto* cds = reinterpret_cast<const ::COPYDATASTRUCT*>(L);
      copy.dwData = cds->dwData;
      copy.cbData = cds->cbData;
      copy.lpData = cds->lpData;
      frame.LibraryLParam = reinterpret_cast<LPARAM>(&copy);
    }
    result = proc(Lib(H), Msg, W, frame.LibraryLParam);
  } catch (...) {
    if (t_pending == nullptr) t_pending = new std::exception_ptr(std::current_exception());
    // A window whose creation failed so is not made.
    result = Msg == WM_CREATE ? -1 : 0;
  }
  t_frame = frame.Outer;
  // A window's repaint requests go with it; a new window starts without any even where the
  // system reuses a handle of a window that went without WM_NCDESTROY (its thread ended).
  if (Msg == WM_NCDESTROY || Msg == WM_NCCREATE) {
    std::lock_guard guard(State().Lock);
    State().Invalidations.erase(Lib(H));
  }
  return result;
}

// Moves H so that its client area has the origin (X, Y), in the parent's client coordinates
// (the screen's for a top-level window), and the size Width x Height, as far as the system
// allows it. The library's windows have no non-client area of their own, so its callers place
// client areas; the system's frame, caption and menu go around them.
BOOL PlaceClient(::HWND H, int X, int Y, int Width, int Height, BOOL Repaint) {
  Width = std::max(Width, 0);
  Height = std::max(Height, 0);
  ::RECT window{}, client{};
  ::POINT origin{0, 0};
  if (!::GetWindowRect(H, &window) || !::GetClientRect(H, &client) ||
      !::ClientToScreen(H, &origin)) {
    return FALSE;
  }
  const int left = origin.x - window.left;
  const int top = origin.y - window.top;
  const int extra_w = (window.right - window.left) - (client.right - client.left);
  const int extra_h = (window.bottom - window.top) - (client.bottom - client.top);
  return ::MoveWindow(H, X - left, Y - top, Width + extra_w, Height + extra_h, Repaint);
}

// Whether the system puts a non-client area around H's client area.
bool HasFrame(::HWND H) {
  ::RECT window{}, client{};
  ::POINT origin{0, 0};
  if (!::GetWindowRect(H, &window) || !::GetClientRect(H, &client) ||
      !::ClientToScreen(H, &origin)) {
    return false;
  }
  return origin.x != window.left || origin.y != window.top ||
         window.right - window.left != client.right || window.bottom - window.top != client.bottom;
}

void Record(HWND H, const TInvalidation& I) {
  std::lock_guard guard(State().Lock);
  State().Invalidations[H].push_back(I);
}

rtl::TRect ClientRectOf(::HWND H) {
  ::RECT r{};
  ::GetClientRect(H, &r);
  return {r.left, r.top, r.right, r.bottom};
}

MSG FromSystem(const ::MSG& M) {
  MSG out;
  out.hwnd = Lib(M.hwnd);
  out.message = M.message;
  out.wParam = M.wParam;
  out.lParam = M.lParam;
  out.time = M.time;
  out.pt = {M.pt.x, M.pt.y};
  return out;
}

::MSG ToSystem(const MSG& M) {
  ::MSG out{};
  out.hwnd = Sys(M.hwnd);
  out.message = M.message;
  out.wParam = M.wParam;
  out.lParam = M.lParam;
  out.time = M.time;
  out.pt = {M.pt.X, M.pt.Y};
  return out;
}

// Keeps a message in Records::Sending while this thread sends it, so that its receiver in
// this process can tell where it came from.
class SendingNow {
 public:
  SendingNow(::HWND H, ::UINT Msg, ::WPARAM W, ::LPARAM L)
      : entry_{H, Msg, W, L, ::GetCurrentThreadId()} {
    std::lock_guard guard(State().Lock);
    State().Sending.push_back(entry_);
  }
  ~SendingNow() {
    std::lock_guard guard(State().Lock);
    auto& all = State().Sending;
    for (auto it = all.begin(); it != all.end(); ++it) {
      if (it->Hwnd == entry_.Hwnd && it->Msg == entry_.Msg && it->WParam == entry_.WParam &&
          it->LParam == entry_.LParam && it->Thread == entry_.Thread) {
        all.erase(it);
        break;
      }
    }
  }
  SendingNow(const SendingNow&) = delete;
  SendingNow& operator=(const SendingNow&) = delete;

 private:
  Outgoing entry_;
};

// Whether another thread of this process is sending the message F handles.
bool SentFromThisProcess(const ThunkFrame& F) {
  const ::DWORD me = ::GetCurrentThreadId();
  std::lock_guard guard(State().Lock);
  for (const Outgoing& o : State().Sending) {
    if (o.Hwnd == F.Hwnd && o.Msg == F.Msg && o.WParam == F.WParam &&
        o.LParam == F.SystemLParam && o.Thread != me) {
      return true;
    }
  }
  return false;
}

// The system's copy-data record for the library's, filled when Msg is WM_COPYDATA.
LPARAM SystemLParam(UINT Msg, LPARAM L, ::COPYDATASTRUCT& Copy) {
  if (Msg != WM_COPYDATA || L == 0) return L;
  const auto* cds = reinterpret_cast<const COPYDATASTRUCT*>(L);
  Copy.dwData = cds->dwData;
  Copy.cbData = cds->cbData;
  Copy.lpData = cds->lpData;
  return reinterpret_cast<LPARAM>(&Copy);
}

}  // namespace

DWORD GetCurrentThreadId() noexcept { return ::GetCurrentThreadId(); }
DWORD GetCurrentProcessId() noexcept { return ::GetCurrentProcessId(); }

DWORD GetSendingProcessId() noexcept {
  const ThunkFrame* f = t_frame;
  if (f == nullptr || f->Posted) return 0;
  if ((::InSendMessageEx(nullptr) & (ISMEX_SEND | ISMEX_NOTIFY | ISMEX_CALLBACK)) == 0) {
    return ::GetCurrentProcessId();  // sent by this thread
  }
  // Sent by another thread. The system tells no more than that: a thread of this process
  // sending through the library is known here, and a copy-data record names its sender's
  // window in the word parameter, as the system's convention has it.
  if (SentFromThisProcess(*f)) return ::GetCurrentProcessId();
  if (f->Msg == WM_COPYDATA && f->WParam != 0 && ::IsWindow(reinterpret_cast<::HWND>(f->WParam))) {
    ::DWORD pid = 0;
    ::GetWindowThreadProcessId(reinterpret_cast<::HWND>(f->WParam), &pid);
    return pid;
  }
  return 0;
}

ATOM RegisterClassA(const WNDCLASSA* lpWndClass) {
  if (lpWndClass == nullptr || lpWndClass->lpszClassName == nullptr ||
      lpWndClass->lpszClassName[0] == '\0' || lpWndClass->lpfnWndProc == nullptr ||
      lpWndClass->cbClsExtra < 0 || lpWndClass->cbWndExtra < 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  const std::wstring name = Wide(lpWndClass->lpszClassName);
  std::wstring menu;
  const wchar_t* menu_name = nullptr;
  if (lpWndClass->lpszMenuName != nullptr) {
    if (IsIntResource(lpWndClass->lpszMenuName)) {
      menu_name = reinterpret_cast<const wchar_t*>(lpWndClass->lpszMenuName);
    } else {
      menu = Wide(lpWndClass->lpszMenuName);
      menu_name = menu.c_str();
    }
  }
  ::WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  wc.style = lpWndClass->style;
  wc.lpfnWndProc = &Thunk;
  wc.cbClsExtra = lpWndClass->cbClsExtra;
  wc.cbWndExtra = lpWndClass->cbWndExtra + kSlotBytes;
  wc.hInstance = Instance(lpWndClass->hInstance);
  wc.hIcon = reinterpret_cast<::HICON>(lpWndClass->hIcon);
  wc.hCursor = reinterpret_cast<::HCURSOR>(lpWndClass->hCursor);
  wc.hbrBackground = reinterpret_cast<::HBRUSH>(lpWndClass->hbrBackground);
  wc.lpszMenuName = menu_name;
  wc.lpszClassName = name.c_str();
  // Under the lock that a window's first message looks the procedure up with, so no window of
  // the class can miss it.
  std::lock_guard guard(State().Lock);
  const ::ATOM atom = ::RegisterClassExW(&wc);
  if (atom != 0) State().ClassProcs[atom] = lpWndClass->lpfnWndProc;
  return atom;
}

BOOL UnregisterClassA(const char* lpClassName, HINSTANCE hInstance) {
  if (lpClassName == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  const std::wstring name = Wide(lpClassName);
  ::WNDCLASSEXW info{};
  info.cbSize = sizeof info;
  const auto atom =
      static_cast<::ATOM>(::GetClassInfoExW(Instance(hInstance), name.c_str(), &info));
  if (!::UnregisterClassW(name.c_str(), Instance(hInstance))) return FALSE;
  std::lock_guard guard(State().Lock);
  State().ClassProcs.erase(atom);
  return TRUE;
}

HWND CreateWindowExA(DWORD dwExStyle, const char* lpClassName, const char* lpWindowName,
                     DWORD dwStyle, int X, int Y, int nWidth, int nHeight, HWND hWndParent,
                     HANDLE hMenu, HINSTANCE hInstance, void* lpParam) {
  if (lpClassName == nullptr) {
    SetLastError(ERROR_CANNOT_FIND_WND_CLASS);
    return 0;
  }
  // A window with a parent is the parent's child unless it asks to be a pop-up (then the
  // parent owns it); every top-level window is reachable from other processes here, so the
  // process-local style has nothing left to do.
  // A top-level window of style 0 would get the system's caption and frame (and with them
  // the system's smallest size): the library's windows have no non-client area of their own,
  // so it is a pop-up.
  DWORD style = dwStyle;
  if (hWndParent != 0 && (style & (WS_POPUP | WS_CHILD)) == 0) style |= WS_CHILD;
  if (hWndParent == 0 && style == 0) style = WS_POPUP;
  const DWORD ex_style = dwExStyle & ~WS_EX_PROCESSLOCAL;
  const std::wstring cls = Wide(lpClassName);
  const std::wstring name = Wide(lpWindowName);
  const ::HWND h = ::CreateWindowExW(ex_style, cls.c_str(),
                                     lpWindowName != nullptr ? name.c_str() : nullptr, style, X, Y,
                                     std::max(nWidth, 0), std::max(nHeight, 0), Sys(hWndParent),
                                     reinterpret_cast<::HMENU>(hMenu), Instance(hInstance), lpParam);
  RethrowPending();
  if (h == nullptr) {
    const DWORD error = GetLastError();
    if (error == ERROR_SUCCESS) SetLastError(ERROR_INVALID_WINDOW_HANDLE);  // WM_CREATE said -1
    return 0;
  }
  if (HasFrame(h)) PlaceClient(h, X, Y, nWidth, nHeight, FALSE);
  RethrowPending();
  SetLastError(ERROR_SUCCESS);
  return Lib(h);
}

BOOL DestroyWindow(HWND hWnd) {
  const BOOL ok = ::DestroyWindow(Sys(hWnd)) ? TRUE : FALSE;
  RethrowPending();
  return ok;
}

LRESULT DefWindowProcA(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam) {
  // Handed the library's copy of a record the system sent, the system gets its own back.
  for (const ThunkFrame* f = t_frame; f != nullptr; f = f->Outer) {
    if (f->Hwnd == Sys(hWnd) && f->Msg == Msg && f->WParam == wParam &&
        f->LibraryLParam == lParam) {
      return ::DefWindowProcW(Sys(hWnd), Msg, wParam, f->SystemLParam);
    }
  }
  return ::DefWindowProcW(Sys(hWnd), Msg, wParam, lParam);
}

BOOL IsWindow(HWND hWnd) { return hWnd != 0 && ::IsWindow(Sys(hWnd)) ? TRUE : FALSE; }

BOOL IsWindowPublished(HWND hWnd) {
  const ::HWND h = Sys(hWnd);
  ::DWORD pid = 0;
  if (!IsWindow(hWnd) || ::GetWindowThreadProcessId(h, &pid) == 0 ||
      pid != ::GetCurrentProcessId()) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  if (::GetAncestor(h, GA_PARENT) != ::GetDesktopWindow()) {
    SetLastError(ERROR_INVALID_PARAMETER);  // a child, or a window for messages only
    return FALSE;
  }
  return TRUE;
}

DWORD GetWindowThreadProcessId(HWND hWnd, DWORD* lpdwProcessId) {
  ::DWORD pid = 0;
  const DWORD tid = hWnd != 0 ? ::GetWindowThreadProcessId(Sys(hWnd), &pid) : 0;
  if (tid == 0) {
    pid = 0;
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
  }
  if (lpdwProcessId != nullptr) *lpdwProcessId = pid;
  return tid;
}

HWND FindWindowA(const char* lpClassName, const char* lpWindowName) {
  const std::wstring cls = Wide(lpClassName);
  const std::wstring name = Wide(lpWindowName);
  return Lib(::FindWindowW(lpClassName != nullptr ? cls.c_str() : nullptr,
                           lpWindowName != nullptr ? name.c_str() : nullptr));
}

HWND GetParent(HWND hWnd) { return Lib(::GetParent(Sys(hWnd))); }

int GetClassNameA(HWND hWnd, char* lpClassName, int nMaxCount) {
  wchar_t buf[257];
  const int n = ::GetClassNameW(Sys(hWnd), buf, 257);
  if (n <= 0) {
    CopyWindowText("", lpClassName, nMaxCount);
    return 0;
  }
  return CopyWindowText(Ansi(buf, static_cast<std::size_t>(n)), lpClassName, nMaxCount);
}

int GetWindowTextA(HWND hWnd, char* lpString, int nMaxCount) {
  const ::HWND h = Sys(hWnd);
  if (!IsWindow(hWnd)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    CopyWindowText("", lpString, nMaxCount);
    return 0;
  }
  // The text as the system keeps it, without a WM_GETTEXT that would wait for the window's
  // thread.
  std::wstring text(256, L'\0');
  for (;;) {
    const int n =
        std::max(::InternalGetWindowText(h, text.data(), static_cast<int>(text.size())), 0);
    if (static_cast<std::size_t>(n) + 1 < text.size()) {
      text.resize(static_cast<std::size_t>(n));
      break;
    }
    text.resize(text.size() * 2);
  }
  return CopyWindowText(Ansi(text.c_str(), text.size()), lpString, nMaxCount);
}

BOOL SetWindowTextA(HWND hWnd, const char* lpString) {
  const std::wstring text = Wide(lpString != nullptr ? lpString : "");
  const BOOL ok = ::SetWindowTextW(Sys(hWnd), text.c_str()) ? TRUE : FALSE;
  RethrowPending();
  return ok;
}

intptr_t GetWindowLongPtrA(HWND hWnd, int nIndex) {
  const ::HWND h = Sys(hWnd);
  if (!IsWindow(hWnd)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  if (nIndex == GWLP_USERDATA) return ::GetWindowLongPtrW(h, GWLP_USERDATA);
  if (nIndex == GWLP_WNDPROC && IsLibraryWindow(h)) {
    return reinterpret_cast<intptr_t>(ProcOf(h));
  }
  SetLastError(ERROR_INVALID_PARAMETER);
  return 0;
}

intptr_t SetWindowLongPtrA(HWND hWnd, int nIndex, intptr_t dwNewLong) {
  const ::HWND h = Sys(hWnd);
  if (!IsWindow(hWnd)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  if (nIndex == GWLP_USERDATA) return ::SetWindowLongPtrW(h, GWLP_USERDATA, dwNewLong);
  if (nIndex == GWLP_WNDPROC && dwNewLong != 0 && IsLibraryWindow(h)) {
    const WNDPROC old = ProcOf(h);
    ::SetWindowLongPtrW(h, kProcSlot, dwNewLong);
    return reinterpret_cast<intptr_t>(old);
  }
  SetLastError(ERROR_INVALID_PARAMETER);
  return 0;
}

LRESULT SendMessageA(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam) {
  ::COPYDATASTRUCT copy{};
  const ::LPARAM l = SystemLParam(Msg, lParam, copy);
  LRESULT result;
  {
    SendingNow sending(Sys(hWnd), Msg, wParam, l);
    result = ::SendMessageW(Sys(hWnd), Msg, wParam, l);
  }
  RethrowPending();
  return result;
}

LRESULT SendMessageTimeoutA(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam, UINT fuFlags,
                            UINT uTimeout, DWORD_PTR* lpdwResult) {
  ::COPYDATASTRUCT copy{};
  ::DWORD_PTR result = 0;
  const ::LPARAM l = SystemLParam(Msg, lParam, copy);
  ::LRESULT ok;
  {
    SendingNow sending(Sys(hWnd), Msg, wParam, l);
    ok = ::SendMessageTimeoutW(Sys(hWnd), Msg, wParam, l, fuFlags, uTimeout, &result);
  }
  if (lpdwResult != nullptr) *lpdwResult = ok != 0 ? static_cast<DWORD_PTR>(result) : 0;
  RethrowPending();
  return ok != 0 ? 1 : 0;
}

BOOL PostMessageA(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam) {
  if (Msg == WM_COPYDATA) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  return ::PostMessageW(Sys(hWnd), Msg, wParam, lParam) ? TRUE : FALSE;
}

void PostQuitMessage(int nExitCode) { ::PostQuitMessage(nExitCode); }

BOOL GetMessageA(MSG* lpMsg, HWND hWnd, UINT wMsgFilterMin, UINT wMsgFilterMax) {
  if (lpMsg == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return -1;
  }
  ::MSG msg{};
  const ::BOOL r = ::GetMessageW(&msg, Sys(hWnd), wMsgFilterMin, wMsgFilterMax);
  RethrowPending();
  if (r == -1) return -1;
  *lpMsg = FromSystem(msg);
  return r != 0 ? TRUE : FALSE;
}

BOOL PeekMessageA(MSG* lpMsg, HWND hWnd, UINT wMsgFilterMin, UINT wMsgFilterMax, UINT wRemoveMsg) {
  if (lpMsg == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  ::MSG msg{};
  const ::BOOL r = ::PeekMessageW(&msg, Sys(hWnd), wMsgFilterMin, wMsgFilterMax, wRemoveMsg);
  RethrowPending();
  if (r == 0) return FALSE;
  *lpMsg = FromSystem(msg);
  return TRUE;
}

BOOL TranslateMessage(const MSG* lpMsg) {
  if (lpMsg == nullptr) return FALSE;
  const ::MSG msg = ToSystem(*lpMsg);
  return ::TranslateMessage(&msg) ? TRUE : FALSE;
}

LRESULT DispatchMessageA(const MSG* lpMsg) {
  if (lpMsg == nullptr || lpMsg->hwnd == 0) return 0;
  const ::MSG msg = ToSystem(*lpMsg);
  const ::MSG* saved = t_dispatching;
  t_dispatching = &msg;
  const LRESULT result = ::DispatchMessageW(&msg);
  t_dispatching = saved;
  RethrowPending();
  return result;
}

// ---------------------------------------------------------------------------------------
// Geometry, repaint requests, regions and the foreground

BOOL MoveWindow(HWND hWnd, int X, int Y, int nWidth, int nHeight, BOOL bRepaint) {
  const ::HWND h = Sys(hWnd);
  if (!IsLibraryWindow(h)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  const BOOL ok = PlaceClient(h, X, Y, nWidth, nHeight, bRepaint);
  RethrowPending();
  if (ok && bRepaint) Record(hWnd, {ClientRectOf(h), true});
  return ok;
}

BOOL GetClientRect(HWND hWnd, rtl::TRect* lpRect) {
  if (lpRect == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  ::RECT r{};
  if (!::GetClientRect(Sys(hWnd), &r)) return FALSE;
  *lpRect = {r.left, r.top, r.right, r.bottom};
  return TRUE;
}

BOOL InvalidateRect(HWND hWnd, const rtl::TRect* lpRect, BOOL bErase) {
  const ::HWND h = Sys(hWnd);
  if (!IsLibraryWindow(h)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  ::RECT r{};
  if (lpRect != nullptr) r = {lpRect->Left, lpRect->Top, lpRect->Right, lpRect->Bottom};
  if (!::InvalidateRect(h, lpRect != nullptr ? &r : nullptr, bErase)) return FALSE;
  Record(hWnd, {lpRect != nullptr ? *lpRect : ClientRectOf(h), bErase != FALSE});
  return TRUE;
}

std::vector<TInvalidation> GetInvalidations(HWND hWnd) {
  std::lock_guard guard(State().Lock);
  auto it = State().Invalidations.find(hWnd);
  return it == State().Invalidations.end() ? std::vector<TInvalidation>{} : it->second;
}

void ClearInvalidations(HWND hWnd) {
  std::lock_guard guard(State().Lock);
  State().Invalidations.erase(hWnd);
}

HWND GetWindow(HWND hWnd, UINT uCmd) { return Lib(::GetWindow(Sys(hWnd), uCmd)); }

int SetWindowRgn(HWND hWnd, HRGN hRgn, BOOL bRedraw) {
  const int ok = ::SetWindowRgn(Sys(hWnd), reinterpret_cast<::HRGN>(hRgn), bRedraw);
  // The system owns the region from now on and deletes it: it is no longer a handle of the
  // library's to count.
  if (ok && hRgn != 0) detail::UntrackHandle(hRgn);
  RethrowPending();
  return ok;
}

int GetWindowRgn(HWND hWnd, HRGN hRgn) {
  return ::GetWindowRgn(Sys(hWnd), reinterpret_cast<::HRGN>(hRgn));
}

HWND GetForegroundWindow() { return Lib(::GetForegroundWindow()); }

BOOL SetForegroundWindow(HWND hWnd) {
  if (!IsWindow(hWnd)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  return ::SetForegroundWindow(Sys(hWnd)) ? TRUE : FALSE;
}

BOOL AttachThreadInput(DWORD idAttach, DWORD idAttachTo, BOOL fAttach) {
  if (idAttach == 0 || idAttachTo == 0 || idAttach == idAttachTo) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (!::AttachThreadInput(idAttach, idAttachTo, fAttach)) return FALSE;
  std::lock_guard guard(State().Lock);
  const auto key = std::make_pair(idAttach, idAttachTo);
  if (fAttach) {
    State().Attached.insert(key);
  } else {
    State().Attached.erase(key);
  }
  return TRUE;
}

bool IsThreadInputAttached(DWORD idAttach, DWORD idAttachTo) {
  std::lock_guard guard(State().Lock);
  return State().Attached.count({idAttach, idAttachTo}) != 0;
}

}  // namespace zuv::win
