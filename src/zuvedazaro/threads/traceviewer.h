// The trace viewer: a top-level window of class "TTraceForm" that receives the trace texts of
// MsgOut and TLog::TraceMsg from every process of the user and writes each as one line:
//
//   HH:NN:SS.ZZZ [PID] TEXT
//
// with the local time of arrival, the sender's process id and the text in the terminal's
// encoding (the code page of the locale variables). Control characters of a text are shown
// as \r, \n, \t and \xNN (C1 controls as \u00NN), and the characters that change the text's
// direction (U+061C, U+200E, U+200F, U+202A to U+202E, U+2066 to U+2069) as \uNNNN, so a
// text can neither break its line, drive the terminal nor make the line read otherwise. Both
// the trace viewer program and `zuvedazaro traceview` run it.
#pragma once

#include <atomic>
#include <cstdint>
#include <ostream>
#include <string>

#include "zuvedazaro/platform/rtl/types.h"
#include "zuvedazaro/platform/win/window/window.h"

namespace zuv::kelLog {

class TTraceViewer {
 public:
  // Lines go to Out in CodePage (0: the terminal's encoding).
  explicit TTraceViewer(std::ostream& Out, uint32_t CodePage = 0);
  ~TTraceViewer();
  TTraceViewer(const TTraceViewer&) = delete;
  TTraceViewer& operator=(const TTraceViewer&) = delete;

  // Makes the window on the calling thread; false (with the last error) when it cannot.
  bool Open();
  win::HWND Window() const noexcept { return hwnd_.load(); }
  // Handles messages on the calling thread (the one that opened) until the window is closed:
  // WM_CLOSE from any process of the user, or Stop.
  void Run();
  // Closes the window from any thread; Run then returns (at once when Stop came first).
  void Stop();

  // One output line (with its end) for Text received at Time from process Pid.
  static std::string FormatLine(rtl::TDateTime Time, uint32_t Pid, const std::u16string& Text,
                                uint32_t CodePage);

 private:
  static win::LRESULT Proc(win::HWND H, win::UINT Msg, win::WPARAM W, win::LPARAM L);
  void Receive(const win::COPYDATASTRUCT& Data);

  std::ostream& out_;
  uint32_t code_page_;
  std::atomic<win::HWND> hwnd_{0};
  std::atomic<bool> stop_{false};
};

// The whole viewer program: opens the window, says so on Err, prints texts on Out until Ctrl+C,
// a termination signal or WM_CLOSE. Returns the exit code: 0, or 1 when the window cannot be
// made or no other process could reach it (its socket folder refused: another owner, rights
// for others, a link), which Err says.
int RunTraceViewer(std::ostream& Out, std::ostream& Err);

}  // namespace zuv::kelLog
