// The application object of a program: its title, its hidden main window and the pumping of
// the calling thread's messages. There is one per program, made on first use (in a console
// program too), so ProcessMessages always works.
#pragma once

#include <atomic>
#include <mutex>

#include "zuvedazaro/platform/rtl/object.h"
#include "zuvedazaro/platform/rtl/types.h"
#include "zuvedazaro/platform/vcl/global.h"
#include "zuvedazaro/platform/win/window/window.h"

namespace zuv::vcl {

class TApplication : public rtl::TObject {
  ZUV_CLASS(TApplication, rtl::TObject)

 public:
  TApplication() = default;
  ~TApplication() override;

  // Handles every message waiting for the calling thread (sent and posted) and returns; a
  // WM_QUIT among them sets Terminated.
  void ProcessMessages();
  // Runs the calling thread's message loop until WM_QUIT or Terminate.
  void Run();
  // Sets Terminated and wakes the loop of the thread that made the main window (or the caller).
  void Terminate();
  bool Terminated() const noexcept { return terminated_.load(); }

  rtl::AnsiString Title() const;
  void SetTitle(const rtl::AnsiString& Value);
  // The hidden top-level window of class "TApplication", made by the first call; it belongs
  // to the thread that asked first.
  win::HWND Handle();

 private:
  mutable std::mutex lock_;
  rtl::AnsiString title_;
  win::HWND handle_ = 0;
  std::atomic<bool> terminated_{false};
};

// The program's application object.
template <>
TApplication* TGlobal<TApplication>::Get();
inline constexpr TGlobal<TApplication> Application{};

}  // namespace zuv::vcl
