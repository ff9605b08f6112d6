// A trace viewer inside the test process: a thread that owns a top-level window of class
// "TTraceForm" and keeps every trace text it receives, so tests see what MsgOut sends.
#pragma once

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "zuvedazaro/platform/win/window/window.h"

namespace zuv::test {

// Runs a window on its own thread, because a window's messages are handled by the thread that
// created it. The window procedure gets no object pointer and finds the capture through one static
// pointer, so only one capture may exist at a time in a process. It appends each text under the
// lock and signals the condition variable that waiting tests sleep on. Destruction closes the
// window, which ends the message loop, and then joins the thread.
class TraceCapture {
 public:
  TraceCapture() {
    // Set before the thread starts, so Proc already finds the object when the first text arrives.
    Instance() = this;
    thread_ = std::thread([this] { Loop(); });
    std::unique_lock lock(lock_);
    // After this wait hwnd_ no longer changes, so Window() can read it without the lock.
    cond_.wait(lock, [this] { return ready_; });
  }
  ~TraceCapture() {
    // WM_CLOSE makes DefWindowProcA destroy the window; WM_DESTROY then posts the quit message
    // that ends Loop. Until the join returns, Proc may still use Instance(), so the pointer is
    // cleared last.
    win::PostMessageA(hwnd_, win::WM_CLOSE, 0, 0);
    thread_.join();
    Instance() = nullptr;
  }
  TraceCapture(const TraceCapture&) = delete;
  TraceCapture& operator=(const TraceCapture&) = delete;

  win::HWND Window() const noexcept { return hwnd_; }
  std::vector<std::u16string> Texts() {
    std::lock_guard guard(lock_);
    return texts_;
  }
  // Waits until at least Count texts arrived (at most TimeoutMs); the texts so far.
  std::vector<std::u16string> WaitFor(std::size_t Count, int TimeoutMs = 10000) {
    std::unique_lock lock(lock_);
    cond_.wait_for(lock, std::chrono::milliseconds(TimeoutMs),
                   [&] { return texts_.size() >= Count; });
    return texts_;
  }

 private:
  static TraceCapture*& Instance() {
    static TraceCapture* instance = nullptr;
    return instance;
  }

  static win::LRESULT Proc(win::HWND H, win::UINT Msg, win::WPARAM W, win::LPARAM L) {
    if (Msg == win::WM_COPYDATA) {
      const auto* cds = reinterpret_cast<const win::COPYDATASTRUCT*>(L);
      // cbData counts bytes: 10 bytes give 5 code units. The text is copied because the sender's
      // data is valid only while this message is handled.
      std::u16string text(cds->cbData / 2, u'\0');
      std::copy_n(static_cast<const char*>(cds->lpData), text.size() * 2,
                  reinterpret_cast<char*>(text.data()));
      TraceCapture* self = Instance();
      std::lock_guard guard(self->lock_);
      self->texts_.push_back(std::move(text));
      self->cond_.notify_all();
      return 1;
    }
    if (Msg == win::WM_DESTROY) win::PostQuitMessage(0);
    return win::DefWindowProcA(H, Msg, W, L);
  }

  void Loop() {
    // The class stays registered for the whole process, so a later capture reuses it; registering
    // the same name again would fail.
    static const bool registered = [] {
      win::WNDCLASSA wc;
      wc.lpfnWndProc = &Proc;
      wc.lpszClassName = "TTraceForm";
      return win::RegisterClassA(&wc) != 0;
    }();
    (void)registered;
    const win::HWND h =
        win::CreateWindowExA(0, "TTraceForm", "trace", 0, 0, 0, 0, 0, 0, 0, 0, nullptr);
    {
      std::lock_guard guard(lock_);
      hwnd_ = h;
      ready_ = true;
      cond_.notify_all();
    }
    win::MSG msg;
    while (win::GetMessageA(&msg, 0, 0, 0) > 0) win::DispatchMessageA(&msg);
  }

  std::mutex lock_;
  std::condition_variable cond_;
  bool ready_ = false;
  win::HWND hwnd_ = 0;
  std::vector<std::u16string> texts_;
  std::thread thread_;
};

}  // namespace zuv::test
