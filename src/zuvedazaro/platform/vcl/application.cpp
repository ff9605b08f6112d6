/*
 * Keeps the program's title and hidden window and pumps the calling thread's messages. Title,
 * SetTitle, Handle and Terminate share title_ and handle_ under lock_, while terminated_ is
 * atomic, so Run can test it without the lock. Terminate sets that flag first and then posts a
 * message to wake a blocked loop.
 */
#include "zuvedazaro/platform/vcl/application.h"

namespace zuv::vcl {

namespace {

win::LRESULT ApplicationProc(win::HWND hWnd, win::UINT Msg, win::WPARAM wParam,
                             win::LPARAM lParam) {
  return win::DefWindowProcA(hWnd, Msg, wParam, lParam);
}

}  // namespace

ZUV_VCL_GLOBAL_INSTANCE(TApplication)

TApplication::~TApplication() {
  if (handle_ != 0) win::DestroyWindow(handle_);
}

void TApplication::ProcessMessages() {
  win::MSG msg;
  while (win::PeekMessageA(&msg, 0, 0, 0, win::PM_REMOVE)) {
    if (msg.message == win::WM_QUIT) {
      terminated_.store(true);
      break;
    }
    win::TranslateMessage(&msg);
    win::DispatchMessageA(&msg);
  }
}

void TApplication::Run() {
  win::MSG msg;
  while (!Terminated()) {
    // GetMessageA gives 0 for WM_QUIT and -1 for an error; both end the loop.
    if (win::GetMessageA(&msg, 0, 0, 0) <= 0) {
      terminated_.store(true);
      break;
    }
    win::TranslateMessage(&msg);
    win::DispatchMessageA(&msg);
  }
}

void TApplication::Terminate() {
  terminated_.store(true);
  win::HWND handle;
  {
    std::lock_guard guard(lock_);
    handle = handle_;
  }
  if (handle != 0) {
    // WM_NULL does nothing itself; it makes GetMessageA return so that Run tests Terminated again.
    win::PostMessageA(handle, win::WM_NULL, 0, 0);
  } else {
    win::PostQuitMessage(0);
  }
}

rtl::AnsiString TApplication::Title() const {
  std::lock_guard guard(lock_);
  return title_;
}

void TApplication::SetTitle(const rtl::AnsiString& Value) {
  win::HWND handle;
  {
    std::lock_guard guard(lock_);
    title_ = Value;
    handle = handle_;
  }
  // Done outside the lock, since setting the text sends a message to the window's thread and may
  // wait for it.
  if (handle != 0) win::SetWindowTextA(handle, Value.c_str());
}

win::HWND TApplication::Handle() {
  std::lock_guard guard(lock_);
  if (handle_ == 0) {
    static const bool registered = [] {
      win::WNDCLASSA cls;
      cls.lpfnWndProc = &ApplicationProc;
      cls.lpszClassName = "TApplication";
      return win::RegisterClassA(&cls) != 0;
    }();
    if (registered) {
      handle_ = win::CreateWindowExA(0, "TApplication", title_.c_str(), 0, 0, 0, 0, 0, 0, 0, 0,
                                     nullptr);
    }
  }
  return handle_;
}

}  // namespace zuv::vcl
