// Windows and messages: the window table (class, text, parent, owning thread and process, a
// window procedure), one message queue per thread that owns windows, sent and posted
// messages, the message loop, and delivery of messages to top-level windows of other
// processes of the same user.
//
// Window handles are global: the high 32 bits are the owner's process id. A top-level window
// is also published in $XDG_RUNTIME_DIR/zuvedazaro/windows (mode 0700) as a Unix socket with an
// information file beside it, so FindWindowA, IsWindow, GetWindowThreadProcessId,
// GetClassNameA, GetWindowTextA, SendMessageA, SendMessageTimeoutA and PostMessageA reach it
// from another process. Across processes the word and long parameters travel as numbers, so
// a received message carries only what the receiver built from the bytes it read: WM_COPYDATA
// is taken when sent (never posted), its record rebuilt in the receiver (lpData points into
// the receiver's copy while the procedure runs); the system's messages whose parameters are
// pointers (WM_CREATE, WM_SETTEXT, ...) and those of the system's range not known to carry
// numbers only are refused with ERROR_INVALID_PARAMETER, on either side. WM_USER and above
// belong to the application and travel as numbers. Connections from processes of other users
// are refused, and a sender only talks to sockets that the user owns. Entries of processes
// that died are removed when they are found. Where no runtime folder can be made, windows
// stay in this process (IsWindowPublished says so).
//
// The socket's server serves its connections side by side: a request must arrive whole within
// 5 seconds of connecting, carries at most 16 MiB of copy-data, and 32 connections are served
// at once (a newcomer beyond them pushes out the one that has been reading longest, or waits
// in the listening queue), so a stalled or hostile peer holds up nobody else.
//
// A message sent from another thread or process is handled when the owning thread runs
// GetMessageA or PeekMessageA (a message loop or TApplication::ProcessMessages); the sender
// waits until then, handling messages sent to its own thread meanwhile.
//
// On Windows these are the system's windows, classes and queues (user32), and the socket table
// above does not exist: every top-level window of the desktop is reachable from other
// processes, and the system carries messages between them (WM_COPYDATA as the system copies
// it). The library's window procedures keep their own signature: one system procedure hands
// each message to the library's procedure of the window, with the system's parameters
// unchanged except for WM_NCCREATE/WM_CREATE (a CREATESTRUCTA, names in the ANSI code page)
// and WM_COPYDATA (the COPYDATASTRUCT below); texts that other messages carry stay UTF-16. An
// exception thrown by a procedure reaches the library call that let the message through
// (SendMessageA, DispatchMessageA, GetMessageA, PeekMessageA, CreateWindowExA, ...) once the
// system has returned. Names and texts are converted between the ANSI code page and UTF-16.
// Where the two systems differ, the declaration says so.
#pragma once

#include <cstdint>
#include <vector>

#include "zuvedazaro/platform/rtl/types.h"
#include "zuvedazaro/platform/win/gdi/handles.h"
#include "zuvedazaro/platform/win/kernel/errors.h"
#include "zuvedazaro/platform/win/kernel/handles.h"

namespace zuv::win {

using HWND = intptr_t;
using UINT = uint32_t;
using WPARAM = uintptr_t;
using LPARAM = intptr_t;
using LRESULT = intptr_t;
using ATOM = uint16_t;
using HINSTANCE = intptr_t;
using DWORD_PTR = uintptr_t;
using WNDPROC = LRESULT (*)(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam);

inline constexpr UINT WM_NULL = 0x0000;
inline constexpr UINT WM_CREATE = 0x0001;
inline constexpr UINT WM_DESTROY = 0x0002;
inline constexpr UINT WM_SETTEXT = 0x000C;
inline constexpr UINT WM_CLOSE = 0x0010;
inline constexpr UINT WM_QUIT = 0x0012;
inline constexpr UINT WM_COPYDATA = 0x004A;
inline constexpr UINT WM_USER = 0x0400;

inline constexpr UINT PM_NOREMOVE = 0x0000;
inline constexpr UINT PM_REMOVE = 0x0001;
inline constexpr UINT SMTO_NORMAL = 0x0000;
inline constexpr UINT SMTO_BLOCK = 0x0001;
inline constexpr UINT SMTO_ABORTIFHUNG = 0x0002;
inline constexpr int GWLP_WNDPROC = -4;
inline constexpr int GWLP_USERDATA = -21;

// Extended style of a top-level window that stays inside this process: it is not published
// for other processes (the class library's forms use it, so a program may hold thousands).
// On Windows it is not passed to the system and changes nothing.
inline constexpr DWORD WS_EX_PROCESSLOCAL = 0x80000000u;

// GetWindow relations.
inline constexpr UINT GW_HWNDFIRST = 0;
inline constexpr UINT GW_HWNDLAST = 1;
inline constexpr UINT GW_HWNDNEXT = 2;
inline constexpr UINT GW_HWNDPREV = 3;
inline constexpr UINT GW_OWNER = 4;
inline constexpr UINT GW_CHILD = 5;

struct COPYDATASTRUCT {
  uintptr_t dwData = 0;
  DWORD cbData = 0;
  void* lpData = nullptr;
};

struct MSG {
  HWND hwnd = 0;
  UINT message = 0;
  WPARAM wParam = 0;
  LPARAM lParam = 0;
  DWORD time = 0;
  rtl::TPoint pt;
};

struct WNDCLASSA {
  UINT style = 0;
  WNDPROC lpfnWndProc = nullptr;
  int cbClsExtra = 0;
  int cbWndExtra = 0;
  HINSTANCE hInstance = 0;
  HANDLE hIcon = 0;
  HANDLE hCursor = 0;
  HANDLE hbrBackground = 0;
  const char* lpszMenuName = nullptr;
  const char* lpszClassName = nullptr;
};

// The lParam of WM_CREATE.
struct CREATESTRUCTA {
  void* lpCreateParams = nullptr;
  HINSTANCE hInstance = 0;
  HWND hwndParent = 0;
  const char* lpszName = nullptr;
  const char* lpszClass = nullptr;
};

DWORD GetCurrentThreadId() noexcept;
DWORD GetCurrentProcessId() noexcept;

// Registers a window class of this process (names compare without regard to case). 0 with
// ERROR_CLASS_ALREADY_EXISTS for a known name, ERROR_INVALID_PARAMETER without a name or
// procedure.
ATOM RegisterClassA(const WNDCLASSA* lpWndClass);
BOOL UnregisterClassA(const char* lpClassName, HINSTANCE hInstance);

// Makes a window of a registered class owned by the calling thread and sends it WM_CREATE
// (a result of -1 destroys it again and gives 0). A window without parent is top-level and
// published for other processes. Position, size, styles and menu are kept by nobody here.
// On Windows the system keeps them: a window with a parent is its child unless dwStyle has
// the system's WS_POPUP (0x80000000; the parent then owns it), a top-level window of style 0
// is a pop-up without frame or caption, and the position and size give the client area (the
// system's frame goes around it where a style asks for one, as far as the system's smallest
// size allows).
HWND CreateWindowExA(DWORD dwExStyle, const char* lpClassName, const char* lpWindowName,
                     DWORD dwStyle, int X, int Y, int nWidth, int nHeight, HWND hWndParent,
                     HANDLE hMenu, HINSTANCE hInstance, void* lpParam);
// Sends WM_DESTROY, destroys the child windows and removes the window; messages still sent to
// it fail. Only the owning thread may destroy a window (else ERROR_ACCESS_DENIED).
BOOL DestroyWindow(HWND hWnd);
// The default handling: WM_CLOSE destroys the window; everything else gives 0. On Windows the
// system's default handling (given back the system's own record where the procedure was
// handed the library's copy).
LRESULT DefWindowProcA(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam);

BOOL IsWindow(HWND hWnd);
// Whether a top-level window of this process can be reached from other processes. FALSE when
// it could not be published, with the reason in the last error (ERROR_ACCESS_DENIED for a
// runtime folder of another owner, with rights for others, or a link), and for child windows
// and handles that are not windows of this process. On Windows every top-level window of this
// process can be reached (TRUE), windows for messages only and child windows cannot.
BOOL IsWindowPublished(HWND hWnd);
// The owning thread's id (0 for an invalid window); the process id goes to lpdwProcessId.
DWORD GetWindowThreadProcessId(HWND hWnd, DWORD* lpdwProcessId);
// The first top-level window whose class name equals lpClassName (without regard to case) and,
// when lpWindowName is not null, whose text equals it; windows of this process first. 0 when
// there is none. On Windows the system's search, in the desktop's order and with its own
// comparison of texts.
HWND FindWindowA(const char* lpClassName, const char* lpWindowName);
HWND GetParent(HWND hWnd);
// Copy at most nMaxCount - 1 bytes and a NUL; return the bytes copied (0 on failure). The text
// is what the window keeps: no WM_GETTEXT waits for its thread, on Windows either.
int GetClassNameA(HWND hWnd, char* lpClassName, int nMaxCount);
int GetWindowTextA(HWND hWnd, char* lpString, int nMaxCount);
// Windows of this process only. On Windows the system's (it sends WM_SETTEXT, a UTF-16 text).
BOOL SetWindowTextA(HWND hWnd, const char* lpString);
// GWLP_USERDATA and GWLP_WNDPROC of windows of this process; the setter returns the old value.
// GWLP_WNDPROC is the library's procedure, so on Windows it exists for windows of classes
// registered through RegisterClassA only.
intptr_t GetWindowLongPtrA(HWND hWnd, int nIndex);
intptr_t SetWindowLongPtrA(HWND hWnd, int nIndex, intptr_t dwNewLong);

// Calls the window procedure (directly on the owning thread, else through the owner's queue)
// and returns its result once the message is handled; 0 with ERROR_INVALID_WINDOW_HANDLE when
// the window does not exist or goes away first.
LRESULT SendMessageA(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam);
// As SendMessageA, giving up after uTimeout milliseconds (0 with ERROR_TIMEOUT; the message
// may still be handled later). For a window of another process the limit covers the whole
// exchange, connecting and sending included. Non-zero on success, the result in lpdwResult
// (optional).
LRESULT SendMessageTimeoutA(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam, UINT fuFlags,
                            UINT uTimeout, DWORD_PTR* lpdwResult);
// Queues the message for the window's thread and returns at once. hWnd 0 posts to the
// calling thread. WM_COPYDATA cannot be posted (ERROR_INVALID_PARAMETER). On Windows the
// system refuses to post its other messages that carry pointers as well
// (ERROR_MESSAGE_SYNC_ONLY).
BOOL PostMessageA(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam);
// Makes the calling thread's GetMessageA return 0 once its posted messages are taken.
void PostQuitMessage(int nExitCode);

// Handles messages sent to the thread, then takes a posted one for hWnd (0: any window of the
// thread, or none) within the range (0, 0: all). GetMessageA waits for one and returns 0 for
// WM_QUIT; PeekMessageA returns FALSE at once when there is none.
BOOL GetMessageA(MSG* lpMsg, HWND hWnd, UINT wMsgFilterMin, UINT wMsgFilterMax);
BOOL PeekMessageA(MSG* lpMsg, HWND hWnd, UINT wMsgFilterMin, UINT wMsgFilterMax,
                  UINT wRemoveMsg);
// Does nothing (no keyboard messages here); FALSE. On Windows the system's: key messages give
// character messages.
BOOL TranslateMessage(const MSG* lpMsg);
// Calls the procedure of lpMsg->hwnd with the message; 0 for a message without window.
LRESULT DispatchMessageA(const MSG* lpMsg);

// While a window procedure handles a sent message: the id of the sending process (this
// process for a message sent inside it). 0 while it handles a posted message or none.
// Windows tells a receiver only that a message came from another thread: there this process's
// id for a message sent by its own thread or through this library by another thread of it,
// the process of the window that a WM_COPYDATA names in its word parameter (the system's
// convention for that message), and 0 for other messages of other processes.
DWORD GetSendingProcessId() noexcept;

// ---------------------------------------------------------------------------------------
// Geometry, repaint requests, regions and the foreground. Nothing is drawn: the table keeps
// what was asked so that callers and tests can read it. The table has no non-client area:
// MoveWindow gives the position and the size of the client area, and GetClientRect is
// (0, 0, width, height). All of these work on windows of this process only. On Windows the
// system does each of them as well (it repaints, clips to the region, activates), MoveWindow
// still places the client area, and the library keeps the repaint requests of its windows.

// Keeps the client area's position (in the parent's client coordinates, or the screen's) and
// size; negative sizes count as 0. bRepaint records the whole client area as invalid.
BOOL MoveWindow(HWND hWnd, int X, int Y, int nWidth, int nHeight, BOOL bRepaint);
BOOL GetClientRect(HWND hWnd, rtl::TRect* lpRect);

// One repaint request: the rectangle in client coordinates and whether the background is to
// be erased.
struct TInvalidation {
  rtl::TRect Rect;
  bool Erase = false;
  friend bool operator==(const TInvalidation& A, const TInvalidation& B) noexcept {
    return A.Rect.Left == B.Rect.Left && A.Rect.Top == B.Rect.Top &&
           A.Rect.Right == B.Rect.Right && A.Rect.Bottom == B.Rect.Bottom && A.Erase == B.Erase;
  }
};
// Records (Rect, Erase) for the window, in call order; a null lpRect stands for the whole
// client area. Rectangles are kept as given (not normalised, not clipped).
BOOL InvalidateRect(HWND hWnd, const rtl::TRect* lpRect, BOOL bErase);
// The recorded requests of a window in call order (empty for an unknown handle).
std::vector<TInvalidation> GetInvalidations(HWND hWnd);
void ClearInvalidations(HWND hWnd);

// The window related to hWnd: GW_CHILD its first child; GW_HWNDFIRST/LAST/NEXT/PREV among its
// siblings (children of one parent, or the top-level windows of this process), in creation
// order; GW_OWNER 0 (owners are not kept). 0 when there is none. On Windows the system's
// order from the top: children in creation order, top-level windows of the whole desktop
// with the newest first; GW_OWNER the owner.
HWND GetWindow(HWND hWnd, UINT uCmd);

// Gives the window the region hRgn (in window coordinates), which the window owns from then
// on: it deletes the previous one, and its own when it is destroyed. hRgn 0 removes the
// region. Non-zero on success; on failure (no such window) the caller keeps hRgn. On Windows
// these are the system's calls, so hRgn is a region handle of the system's GDI.
int SetWindowRgn(HWND hWnd, HRGN hRgn, BOOL bRedraw);
// Copies the window's region into hRgn; the region kind (NULLREGION, SIMPLEREGION,
// COMPLEXREGION), or RGN_ERROR (0) when the window has none.
int GetWindowRgn(HWND hWnd, HRGN hRgn);

// The foreground window of the desktop, kept in the table (0 at first, and after it goes).
HWND GetForegroundWindow();
// Makes hWnd the foreground window; FALSE for a handle that is not a window of this process.
BOOL SetForegroundWindow(HWND hWnd);
// Attaches (or detaches) idAttach's input to idAttachTo's, as a counted pair; FALSE when the
// two ids are equal, either is 0, or a detach finds no attachment. On Windows the system's,
// which does not count (one detach ends an attachment) and attaches only live threads that
// have a message queue.
BOOL AttachThreadInput(DWORD idAttach, DWORD idAttachTo, BOOL fAttach);
// Whether idAttach's input is attached to idAttachTo's. On Windows, which has no such query,
// as the calls of this process through AttachThreadInput left it.
bool IsThreadInputAttached(DWORD idAttach, DWORD idAttachTo);

}  // namespace zuv::win
