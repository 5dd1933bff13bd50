// Posting, sending and dispatching window messages across threads.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "win32/errors.h"
#include "win32/handles.h"
#include "win32/sync.h"
#include "window_test_util.h"

using namespace window_test;

namespace {

// Sends and posts messages within one thread and between two, and checks where the handler runs,
// what comes back and that no call hangs. UiThread supplies the second thread, with its own window
// and message loop. The handler is shared by the windows of both threads, so tests set it before
// starting a UiThread and use atomics for what it writes there. A UiThread is declared after the
// locals the handler captures: it is destroyed first, and its thread ends while they still exist.
constexpr UINT kAsk = WM_USER + 1;
constexpr UINT kAskBack = WM_USER + 2;

// A thread with one window that pumps messages until WM_QUIT.
class UiThread {
 public:
  UiThread() {
    ready_ = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    thread_ = CreateThread(nullptr, 0, &UiThread::Run, this, 0, &tid_);
    // The thread signals once its window exists; without the wait, hwnd() could still be null when
    // a test uses it.
    WaitForSingleObject(ready_, 5000);
  }
  ~UiThread() {
    // WM_QUIT makes GetMessageW return 0, which ends the loop in Run. The thread uses this object,
    // so its end has to be awaited before the members go away.
    PostThreadMessageW(tid_, WM_QUIT, 0, 0);
    EXPECT_EQ(WaitForSingleObject(thread_, 5000), WAIT_OBJECT_0);
    CloseHandle(thread_);
    CloseHandle(ready_);
  }
  HWND hwnd() const { return hwnd_.load(); }
  DWORD tid() const { return tid_; }

 private:
  static DWORD Run(LPVOID p) {
    auto* self = static_cast<UiThread*>(p);
    // A window belongs to the thread that creates it, so it is made here and not in the
    // constructor. For the same reason this thread also destroys it.
    self->hwnd_ = MakeTop(0, 0, 10, 10, WS_POPUP);
    SetEvent(self->ready_);
    MSG m{};
    while (GetMessageW(&m, nullptr, 0, 0) > 0) DispatchMessageW(&m);
    DestroyWindow(self->hwnd_);
    return 0;
  }
  HANDLE ready_ = nullptr;
  HANDLE thread_ = nullptr;
  DWORD tid_ = 0;
  std::atomic<HWND> hwnd_{nullptr};
};

class WindowMessages : public ::testing::Test {
 protected:
  void SetUp() override {
    Journal::Get().Take();
    CurrentHandler() = nullptr;
  }
  void TearDown() override { CurrentHandler() = nullptr; }
};

TEST_F(WindowMessages, CrossThreadSendRunsOnOwnerAndReturnsItsResult) {
  std::atomic<DWORD> ranOn{0};
  CurrentHandler() = [&](HWND, UINT msg, WPARAM w, LPARAM l, LRESULT& r) {
    if (msg != kAsk) return false;
    ranOn = GetCurrentThreadId();
    r = static_cast<LRESULT>(w * 10 + l);
    return true;
  };
  UiThread ui;
  // The call blocks until the owner has handled the message: 4 * 10 + 2 = 42.
  EXPECT_EQ(SendMessageW(ui.hwnd(), kAsk, 4, 2), 42);
  EXPECT_EQ(ranOn.load(), ui.tid());
  EXPECT_NE(ranOn.load(), GetCurrentThreadId());
}

TEST_F(WindowMessages, TwoThreadsSendingToEachOtherDoNotDeadlock) {
  HWND mine = MakeTop(0, 0, 10, 10, WS_POPUP);
  CurrentHandler() = [&](HWND hwnd, UINT msg, WPARAM, LPARAM l, LRESULT& r) {
    // This thread runs no message loop, so the answer depends on SendMessageW serving incoming
    // sends while it waits. The nested call returns 100 from the first thread, and 100 + 1 = 101
    // goes back to it.
    if (msg == kAsk) {  // on the other thread: ask the first thread back while it waits
      r = SendMessageW(reinterpret_cast<HWND>(l), kAskBack, 0, 0) + 1;
      return true;
    }
    if (msg == kAskBack) {
      r = hwnd == mine ? 100 : -1;
      return true;
    }
    return false;
  };
  UiThread ui;
  EXPECT_EQ(SendMessageW(ui.hwnd(), kAsk, 0, reinterpret_cast<LPARAM>(mine)), 101);
  DestroyWindow(mine);
}

TEST_F(WindowMessages, ResizingAnotherThreadsWindowRunsItsHandlersOnTheOwner) {
  std::atomic<DWORD> sizedOn{0};
  CurrentHandler() = [&](HWND, UINT msg, WPARAM, LPARAM, LRESULT&) {
    if (msg == WM_SIZE) sizedOn = GetCurrentThreadId();
    return false;
  };
  UiThread ui;
  ASSERT_TRUE(SetWindowPos(ui.hwnd(), nullptr, 0, 0, 300, 200, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE));
  EXPECT_EQ(sizedOn.load(), ui.tid());
  RECT rc{};
  GetClientRect(ui.hwnd(), &rc);
  // The client area equals the requested size, as this popup has no frame.
  EXPECT_EQ(rc.right, 300);
  EXPECT_EQ(rc.bottom, 200);
}

TEST_F(WindowMessages, PostedMessagesArriveInOrderWithTheirParameters) {
  HWND a = MakeTop(0, 0, 10, 10, WS_POPUP);
  HWND b = MakeTop(0, 0, 10, 10, WS_POPUP);
  struct Case {
    HWND hwnd;
    UINT msg;
    WPARAM w;
    LPARAM l;
  };
  // Both windows belong to this thread and share its queue, so the order holds across them. The
  // values -1 and 0x7FFFFFFF check that lParam keeps its sign and its full positive 32-bit range.
  const Case cases[] = {{a, WM_USER + 10, 1, -1}, {b, WM_USER + 11, 2, 0x7FFFFFFF}, {a, WM_APP, 3, 0},
                        {b, WM_USER + 10, 4, 5}};
  for (const Case& c : cases) ASSERT_TRUE(PostMessageW(c.hwnd, c.msg, c.w, c.l));
  Drain();
  std::vector<Received> got;
  // Drops system messages, such as those from creation; WM_APP lies above WM_USER and stays.
  for (const Received& r : Journal::Get().Take())
    if (r.msg >= WM_USER) got.push_back(r);
  ASSERT_EQ(got.size(), std::size(cases));
  for (size_t i = 0; i < got.size(); ++i) {
    EXPECT_EQ(got[i].hwnd, cases[i].hwnd) << i;
    EXPECT_EQ(got[i].msg, cases[i].msg) << i;
    EXPECT_EQ(got[i].wParam, cases[i].w) << i;
    EXPECT_EQ(got[i].lParam, cases[i].l) << i;
  }
  DestroyWindow(a);
  DestroyWindow(b);
}

TEST_F(WindowMessages, PostToAnotherThreadsWindowGoesToThatThread) {
  std::atomic<DWORD> ranOn{0};
  HANDLE got = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  CurrentHandler() = [&](HWND, UINT msg, WPARAM, LPARAM, LRESULT&) {
    if (msg != kAsk) return false;
    ranOn = GetCurrentThreadId();
    SetEvent(got);
    return true;
  };
  UiThread ui;
  ASSERT_TRUE(PostMessageW(ui.hwnd(), kAsk, 0, 0));
  // This thread only waits and does not pump, so the message can be handled on the other thread
  // alone.
  EXPECT_EQ(WaitForSingleObject(got, 2000), WAIT_OBJECT_0);
  EXPECT_EQ(ranOn.load(), ui.tid());
  CloseHandle(got);
}

TEST_F(WindowMessages, SendTimesOutOnABusyThreadAndFailsOnAGoneWindow) {
  HANDLE release = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  HANDLE busy = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  CurrentHandler() = [&](HWND, UINT msg, WPARAM, LPARAM, LRESULT& r) {
    if (msg == kAsk) {
      // Signalled before the wait, so the test starts its timed send only when the owner is really
      // stuck in here.
      SetEvent(busy);
      WaitForSingleObject(release, 5000);  // the owner is busy
      r = 1;
      return true;
    }
    return false;
  };
  {
    // The inner scope ends the thread before the two events it uses are closed.
    UiThread ui;
    PostMessageW(ui.hwnd(), kAsk, 0, 0);
    ASSERT_EQ(WaitForSingleObject(busy, 2000), WAIT_OBJECT_0);
    // A value other than 0, to show that a timeout sets the result to 0.
    DWORD_PTR result = 77;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(SendMessageTimeoutW(ui.hwnd(), WM_USER + 50, 0, 0, SMTO_NORMAL, 100, &result), 0);
    EXPECT_EQ(GetLastError(), ERROR_TIMEOUT);
    EXPECT_EQ(result, 0u);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
    // Has to happen before ui is destroyed, whose destructor waits for the thread to finish.
    SetEvent(release);
  }
  HWND gone = MakeTop(0, 0, 10, 10, WS_POPUP);
  DestroyWindow(gone);
  EXPECT_FALSE(IsWindow(gone));
  // The handler would return 1 for kAsk, so 0 shows that it was not run.
  EXPECT_EQ(SendMessageW(gone, kAsk, 0, 0), 0);
  EXPECT_FALSE(PostMessageW(gone, kAsk, 0, 0));
  CloseHandle(release);
  CloseHandle(busy);
}

TEST_F(WindowMessages, SendToAWindowWhoseThreadEndsReturnsInsteadOfHanging) {
  // A thread that made a window and ends without pumping or destroying it.
  HWND orphan = nullptr;
  std::thread t([&] { orphan = MakeTop(0, 0, 10, 10, WS_POPUP); });
  // After the join orphan can be read, and no thread is left that could answer a message to it.
  t.join();
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(SendMessageW(orphan, kAsk, 0, 0), 0);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
}

std::atomic<int> g_forgedCalls{0};
// A timer procedure is a plain function and cannot capture, so it counts in a global.
void CALLBACK ForgedProc(HWND, UINT, UINT_PTR, DWORD) { ++g_forgedCalls; }

TEST_F(WindowMessages, ForgedTimerMessageDoesNotCallAnUnregisteredProcedure) {
  HWND w = MakeTop(0, 0, 10, 10, WS_POPUP);
  // In WM_TIMER, wParam is the timer's id and lParam the procedure's address. Timer 5 is not set
  // yet, so the address must be ignored.
  PostMessageW(w, WM_TIMER, 5, reinterpret_cast<LPARAM>(&ForgedProc));
  Drain();
  EXPECT_EQ(g_forgedCalls.load(), 0);
  // The same procedure registered for that timer is called.
  SetTimer(w, 5, 1, &ForgedProc);
  EXPECT_TRUE(PumpUntil([] { return g_forgedCalls.load() > 0; }));
  KillTimer(w, 5);
  DestroyWindow(w);
}

TEST_F(WindowMessages, WindowDataAndText) {
  HWND w = MakeTop(0, 0, 10, 10, WS_POPUP);
  // Returns the previous value, which is 0 for a new window.
  EXPECT_EQ(SetWindowLongPtrW(w, GWLP_USERDATA, 1234), 0);
  EXPECT_EQ(GetWindowLongPtrW(w, GWLP_USERDATA), 1234);
  EXPECT_EQ(GetWindowLongPtrW(w, GWLP_WNDPROC), reinterpret_cast<LONG_PTR>(&RecordingProc));
  EXPECT_EQ(static_cast<DWORD>(GetWindowLongPtrW(w, GWL_STYLE)) & WS_POPUP, WS_POPUP);
  EXPECT_EQ(GetWindowLongPtrW(w, 64), 0);  // beyond the class's extra bytes
  EXPECT_TRUE(SetWindowTextW(w, L"Orvessa title"));
  wchar_t buf[6] = {};
  // Six characters of room hold five letters and the terminator, which is not counted. The length
  // asked for below is that of the full title, 13.
  EXPECT_EQ(GetWindowTextW(w, buf, 6), 5);  // truncated to the buffer
  EXPECT_STREQ(buf, L"Orves");
  EXPECT_EQ(GetWindowTextLengthW(w), 13);
  DestroyWindow(w);
}

}  // namespace
