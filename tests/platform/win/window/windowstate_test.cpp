// What the window table keeps besides messages: client geometry, repaint requests, the
// sibling links, window regions, the foreground window and attached thread input.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "zuvedazaro/platform/win/gdi/handles.h"
#include "zuvedazaro/platform/win/gdi/regions.h"
#include "zuvedazaro/platform/win/window/window.h"

namespace {

using namespace zuv::win;
using zuv::rtl::TRect;

class Windows : public ::testing::Test {
 protected:
  void SetUp() override {
    WNDCLASSA wc;
    wc.lpfnWndProc = &DefWindowProcA;
    wc.lpszClassName = "ZuvStateTest";
    RegisterClassA(&wc);
  }
  HWND Make(HWND Parent, int W = 100, int H = 50) {
    HWND h = CreateWindowExA(WS_EX_PROCESSLOCAL, "ZuvStateTest", "", 0, 0, 0, W, H, Parent, 0,
                             0, nullptr);
    EXPECT_NE(h, 0);
    made_.push_back(h);
    return h;
  }
  void TearDown() override {
    for (auto it = made_.rbegin(); it != made_.rend(); ++it) {
      if (IsWindow(*it)) DestroyWindow(*it);
    }
  }
  std::vector<HWND> made_;
};

TEST_F(Windows, AProcessLocalTopLevelWindowIsFoundInItsProcess) {
  HWND h = Make(0);
#ifdef _WIN32
  // Every top-level window of the desktop is the system's, reachable from other processes.
  EXPECT_TRUE(IsWindowPublished(h));
#else
  // The Linux window table leaves it out of the socket folder.
  EXPECT_FALSE(IsWindowPublished(h));
#endif
  EXPECT_EQ(FindWindowA("ZuvStateTest", nullptr), h);
  EXPECT_FALSE(IsWindowPublished(Make(h))) << "a child window";
}

TEST_F(Windows, InvalidationsAreKeptInCallOrderWithTheirEraseFlags) {
  HWND h = Make(0, 80, 40);
  const TRect a{1, 2, 3, 4};
  const TRect reversed{10, 10, 5, 5};
  InvalidateRect(h, &a, TRUE);
  InvalidateRect(h, &reversed, FALSE);
  InvalidateRect(h, nullptr, TRUE);
  EXPECT_EQ(GetInvalidations(h), (std::vector<TInvalidation>{
                                     {a, true}, {reversed, false}, {TRect{0, 0, 80, 40}, true}}));
  MoveWindow(h, 5, 5, 30, 20, TRUE);
  TRect client;
  ASSERT_TRUE(GetClientRect(h, &client));
  EXPECT_EQ(client.Right, 30);
  EXPECT_EQ(client.Bottom, 20);
  EXPECT_EQ(GetInvalidations(h).back(), (TInvalidation{TRect{0, 0, 30, 20}, true}));
  ClearInvalidations(h);
  EXPECT_TRUE(GetInvalidations(h).empty());
  EXPECT_FALSE(InvalidateRect(h + 12345, &a, TRUE));
  EXPECT_TRUE(GetInvalidations(h + 12345).empty());
}

TEST_F(Windows, AFramedWindowStillGetsTheClientAreaItAsksFor) {
  // A caption and a sizing frame (the system's WS_CAPTION | WS_THICKFRAME), which Windows puts
  // around the client area.
  constexpr DWORD kFramed = 0x00C00000 | 0x00040000;
  HWND h = CreateWindowExA(WS_EX_PROCESSLOCAL, "ZuvStateTest", "", kFramed, 40, 30, 300, 200, 0,
                           0, 0, nullptr);
  ASSERT_NE(h, 0);
  made_.push_back(h);
  TRect client;
  ASSERT_TRUE(GetClientRect(h, &client));
  EXPECT_EQ(client.Right, 300);
  EXPECT_EQ(client.Bottom, 200);
  ASSERT_TRUE(MoveWindow(h, 10, 20, 320, 240, FALSE));
  ASSERT_TRUE(GetClientRect(h, &client));
  EXPECT_EQ(client.Right, 320);
  EXPECT_EQ(client.Bottom, 240);
}

TEST_F(Windows, GetWindowWalksChildrenAndSiblingsInCreationOrder) {
  HWND p = Make(0);
  HWND a = Make(p);
  HWND b = Make(p);
  HWND c = Make(b);
  EXPECT_EQ(GetWindow(p, GW_CHILD), a);
  EXPECT_EQ(GetWindow(a, GW_HWNDNEXT), b);
  EXPECT_EQ(GetWindow(b, GW_HWNDNEXT), 0);
  EXPECT_EQ(GetWindow(b, GW_HWNDPREV), a);
  EXPECT_EQ(GetWindow(b, GW_HWNDFIRST), a);
  EXPECT_EQ(GetWindow(a, GW_HWNDLAST), b);
  EXPECT_EQ(GetWindow(b, GW_CHILD), c);
  EXPECT_EQ(GetWindow(c, GW_CHILD), 0);
  EXPECT_EQ(GetWindow(p, GW_OWNER), 0);
}

TEST_F(Windows, TheWindowOwnsItsRegion) {
  const auto regions = LiveHandleCount(hkRegion);
  HWND h = Make(0);
  HRGN first = CreateRoundRectRgn(0, 0, 50, 40, 10, 10);
  // The box as the GDI layer makes it (its edge rule for rounded corners is the GDI's).
  TRect made;
  GetRgnBox(first, made);
  EXPECT_GE(made.Right, 49);
  EXPECT_GE(made.Bottom, 39);
  ASSERT_TRUE(SetWindowRgn(h, first, TRUE));
  HRGN copy = CreateRectRgn(0, 0, 0, 0);
  EXPECT_NE(GetWindowRgn(h, copy), RGN_ERROR);
  TRect box;
  GetRgnBox(copy, box);
  EXPECT_EQ(box.Left, made.Left);
  EXPECT_EQ(box.Top, made.Top);
  EXPECT_EQ(box.Right, made.Right);
  EXPECT_EQ(box.Bottom, made.Bottom);
  DeleteObject(copy);
  // A new region replaces (and deletes) the old one; destroying the window deletes its own.
  SetWindowRgn(h, CreateRectRgn(0, 0, 5, 5), FALSE);
#ifdef _WIN32
  // Windows: the system owns the window's region, so it is not one of the library's handles.
  EXPECT_EQ(LiveHandleCount(hkRegion), regions);
#else
  EXPECT_EQ(LiveHandleCount(hkRegion), regions + 1);
#endif
  DestroyWindow(h);
  EXPECT_EQ(LiveHandleCount(hkRegion), regions);
  // On failure the caller keeps the region.
  HRGN kept = CreateRectRgn(0, 0, 1, 1);
  EXPECT_FALSE(SetWindowRgn(h, kept, FALSE));
  EXPECT_TRUE(DeleteObject(kept));
}

TEST_F(Windows, ForegroundAndAttachedInputAreRecorded) {
  HWND h = Make(0);
  ASSERT_TRUE(SetForegroundWindow(h));
  EXPECT_EQ(GetForegroundWindow(), h);
  DestroyWindow(h);
  EXPECT_EQ(GetForegroundWindow(), 0);
  EXPECT_FALSE(SetForegroundWindow(h));

  // Another thread with a message queue (Windows attaches only threads that have one), alive
  // while its input is attached.
  std::atomic<DWORD> other{0};
  std::atomic<bool> done{false};
  std::thread peer([&] {
    MSG msg;
    PeekMessageA(&msg, 0, 0, 0, PM_NOREMOVE);
    other = GetCurrentThreadId();
    while (!done) std::this_thread::sleep_for(std::chrono::milliseconds(2));
  });
  while (other == 0) std::this_thread::sleep_for(std::chrono::milliseconds(2));
  struct Joiner {
    std::atomic<bool>& Done;
    std::thread& Peer;
    ~Joiner() {
      Done = true;
      Peer.join();
    }
  } joiner{done, peer};
  const DWORD me = GetCurrentThreadId();
  EXPECT_TRUE(AttachThreadInput(me, other, TRUE));
  EXPECT_TRUE(IsThreadInputAttached(me, other));
  EXPECT_FALSE(IsThreadInputAttached(other, me));
  EXPECT_TRUE(AttachThreadInput(me, other, FALSE));
  EXPECT_FALSE(IsThreadInputAttached(me, other));
  EXPECT_FALSE(AttachThreadInput(me, other, FALSE));
  EXPECT_FALSE(AttachThreadInput(me, me, TRUE));
}

}  // namespace
