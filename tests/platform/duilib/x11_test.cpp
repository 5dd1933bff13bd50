// The kit on the X11 backend under a private Xvfb server: a real X button
// event clicks a skin button, and the screen as the X server shows it has the
// same controls as the window's own surface.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>

#include "backend_skin.h"
#include "duilib/combo.h"
#include "skin_dir.h"
#include "support/shot_path.h"
#include "win32/display.h"
#include "win32/message_box.h"
#include "win32/messages.h"
#include "win32/window.h"

// Xlib last: its macros must not meet the kit's headers.
#include <X11/Xlib.h>
#include <X11/keysym.h>

using namespace DuiLib;

namespace {

// The first test finds two controls of this skin by name, the button "ok" and the block "rest",
// and checks their fill colours as fixed values, so a change of either name or colour there must
// be followed here.
const char* const kSkin = duilib_test::kBackendSkin;

class ClickWindow : public WindowImplBase {
 public:
  // Pump's condition reads this between messages; the test expects exactly 1 after one press and
  // release.
  int clicks = 0;
  LPCTSTR GetWindowClassName() const override { return L"KitX11TestWindow"; }
  CDuiString GetSkinFolder() override { return L""; }
  CDuiString GetSkinFile() override { return L"x11.xml"; }
  void Notify(TNotifyUI& msg) override {
    // A notification may come without a sender, so pSender is tested before its name is read.
    // Clicks from other controls and other notification types leave the count alone.
    if (msg.sType == DUI_MSGTYPE_CLICK && msg.pSender && msg.pSender->GetName() == L"ok") ++clicks;
  }
  CPaintManagerUI& pm() { return m_pm; }
};

// A window with a combo box, for what follows a message box.
class ComboWindow : public WindowImplBase {
 public:
  LPCTSTR GetWindowClassName() const override { return L"KitX11ComboWindow"; }
  CDuiString GetSkinFolder() override { return L""; }
  CDuiString GetSkinFile() override { return L"combo.xml"; }
  CPaintManagerUI& pm() { return m_pm; }
  // GetInterface returns an untyped pointer, so the cast holds only because the combo interface is
  // the one asked for. The control is looked up anew at each call, which needs the skin to be
  // loaded.
  CComboUI* combo() { return static_cast<CComboUI*>(m_pm.FindControl(L"combo")->GetInterface(DUI_CTR_COMBO)); }
};

// The inset of 10 and the height of 28 put the combo at 10,10 to 290,38 in the 300 by 200 window,
// so a click at its centre lands near 150,24. The empty Control takes the height that is left.
const char* const kComboSkin =
    "<Window size=\"300,200\">\n"
    "  <VerticalLayout bkcolor=\"#FF202020\" inset=\"10,10,10,10\">\n"
    "    <Combo name=\"combo\" height=\"28\" bkcolor=\"#FF333333\" textcolor=\"#FFFFFFFF\" "
    "itemtextcolor=\"#FFFFFFFF\" itembkcolor=\"#FF333333\">\n"
    "      <ListLabelElement text=\"first\" selected=\"true\"/>\n"
    "      <ListLabelElement text=\"second\"/>\n"
    "    </Combo>\n"
    "    <Control/>\n"
    "  </VerticalLayout>\n"
    "</Window>\n";

// Runs the message loop on the calling thread until done() holds or the time is up, and returns
// which of the two it was. The window handles input and painting only while this runs. With a
// condition that is never true it serves as a delay that still dispatches messages.
bool Pump(const std::function<bool()>& done, int timeoutMs = 5000) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
    // Tested after the queue is drained and before the deadline, so the condition is tried at
    // least once and a success in the last round still counts.
    if (done()) return true;
    if (std::chrono::steady_clock::now() > deadline) return false;
    // Some conditions change without a message to this thread, such as a title seen over another
    // connection. The wait therefore ends after 5 ms at the latest and the condition is polled
    // again.
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 5, QS_ALLINPUT);
  }
}

// A private X server for this test program. It ends by itself once its last
// client (this process's display connection) is gone; Stop ends it earlier.
class Xvfb {
 public:
  // The server picks a free display number itself and writes it, with a newline, to the pipe named
  // by -displayfd. Reading that line also tells that the server is ready for clients.
  bool Start() {
    if (access("/usr/bin/Xvfb", X_OK) != 0) return false;
    int fds[2];
    if (pipe(fds) != 0) return false;
    // If fork fails, pid_ stays -1 and the parent path runs on: with the write end closed the read
    // finds end of file, the number stays empty and the result is false.
    pid_ = fork();
    if (pid_ == 0) {
      close(fds[0]);
      int devnull = open("/dev/null", O_WRONLY);
      dup2(devnull, 2);
      // The write end stays open across execl, so its number can be handed over as text.
      std::string fd = std::to_string(fds[1]);
      // The screen must hold the test windows, which lie at 40,40 and measure 300 by 200.
      execl("/usr/bin/Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1024x768x24", "-nolisten", "tcp",
            "-terminate", static_cast<char*>(nullptr));
      // Reached only if execl fails. _exit skips the exit handlers and stdio buffers copied from
      // the test process, which would otherwise run or print twice.
      _exit(127);
    }
    // While the parent holds a write end, a server that dies early gives no end of file, and the
    // loop below would wait out its 10 seconds.
    close(fds[1]);
    std::string number;
    pollfd p{fds[0], POLLIN, 0};
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < deadline) {
      // Waiting in slices of 100 ms lets the loop look at the deadline when nothing arrives.
      if (poll(&p, 1, 100) > 0) {
        char c;
        ssize_t n = read(fds[0], &c, 1);
        // A newline ends the number, and end of file or an error ends the wait: "99" and a newline
        // give display ":99".
        if (n <= 0 || c == '\n') break;
        number.push_back(c);
      }
    }
    close(fds[0]);
    if (number.empty()) return false;
    display_ = ":" + number;
    return true;
  }
  void Stop() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      // Collects the ended child so that no zombie stays; resetting pid_ then makes a second Stop
      // do nothing.
      waitpid(pid_, nullptr, 0);
      pid_ = -1;
    }
  }
  const std::string& display() const { return display_; }

 private:
  pid_t pid_ = -1;
  std::string display_;
};

// Searches depth first from w itself down and returns the first window with this title, or 0. A
// window that cannot be queried counts as having no match below it.
Window FindByName(Display* dpy, Window w, const char* name) {
  char* title = nullptr;
  if (XFetchName(dpy, w, &title) && title) {
    bool match = std::string(title) == name;
    // Xlib allocated the title, so it is freed on a mismatch too, before the search goes on.
    XFree(title);
    if (match) return w;
  }
  Window root, parent, *children = nullptr;
  unsigned n = 0;
  if (!XQueryTree(dpy, w, &root, &parent, &children, &n)) return 0;
  Window found = 0;
  for (unsigned i = 0; i < n && !found; ++i) found = FindByName(dpy, children[i], name);
  if (children) XFree(children);
  return found;
}

// Sends a left button event to w from the test's own connection; x and y are relative to w.
// Without the flush the request could stay in the client's buffer while the test waits for its
// effect.
void SendButton(Display* dpy, Window w, int x, int y, bool press) {
  XEvent ev{};
  ev.type = press ? ButtonPress : ButtonRelease;
  ev.xbutton.display = dpy;
  ev.xbutton.window = w;
  ev.xbutton.root = DefaultRootWindow(dpy);
  ev.xbutton.x = x;
  ev.xbutton.y = y;
  ev.xbutton.button = Button1;
  ev.xbutton.same_screen = True;
  ev.xbutton.time = CurrentTime;
  XSendEvent(dpy, w, True, press ? ButtonPressMask : ButtonReleaseMask, &ev);
  XFlush(dpy);
}

// Gives the pixel as 0xRRGGBB without alpha. 0xFFFFFFFF stands for a file that cannot be read or a
// point past the right or lower edge; no real pixel equals it, since the mask clears the top byte.
uint32_t PngPixel(const std::string& file, int x, int y) {
  cairo_surface_t* s = cairo_image_surface_create_from_png(file.c_str());
  uint32_t v = 0xFFFFFFFF;
  if (cairo_surface_status(s) == CAIRO_STATUS_SUCCESS && x < cairo_image_surface_get_width(s) &&
      y < cairo_image_surface_get_height(s)) {
    const unsigned char* d = cairo_image_surface_get_data(s);
    v = *reinterpret_cast<const uint32_t*>(d + y * cairo_image_surface_get_stride(s) + x * 4) & 0xFFFFFF;
  }
  cairo_surface_destroy(s);
  return v;
}

// The server of this test program, started at the first call. The backend
// keeps its display connection to the end of the process, so the server must
// outlive the tests: it is left to end with its clients. Null when there is
// no server or the backend did not take it.
const Xvfb* Server() {
  static Xvfb server;
  // Runs once, so a failed start is remembered and later tests skip without trying again.
  static const bool up = [] {
    if (!server.Start()) return false;
    // Replaces a DISPLAY inherited from the caller before the backend is asked, so the tests do
    // not open windows on a user's desktop.
    setenv("DISPLAY", server.display().c_str(), 1);
    unsetenv(win32::display::kDisplayVariable);
    if (win32::display::Current() == win32::display::Kind::X11) return true;
    // With -terminate the server ends when its last client leaves; one that never had a client has
    // to be stopped by hand.
    server.Stop();
    return false;
  }();
  return up ? &server : nullptr;
}

TEST(X11Backend, RealButtonEventClicksAndTheScreenMatchesTheSurface) {
  const Xvfb* found = Server();
  if (!found) GTEST_SKIP() << "no Xvfb to run against, or the X11 backend did not start";
  const Xvfb& server = *found;

  duilib_test::SkinDir skin;
  skin.Write("x11.xml", kSkin);
  ClickWindow window;
  ASSERT_NE(window.Create(nullptr, L"kit x11 test", WS_POPUP | WS_VISIBLE, 0, 40, 40, 300, 200), nullptr);
  // Control positions mean nothing before the first layout, so the test waits until the root has
  // its width.
  ASSERT_TRUE(Pump([&] { return window.pm().GetRoot() && window.pm().GetRoot()->GetWidth() == 300; }));

  Display* dpy = XOpenDisplay(server.display().c_str());
  ASSERT_NE(dpy, nullptr);
  Window xw = 0;
  // The search runs inside Pump so that the window's own messages go on being handled meanwhile;
  // the condition also stores the handle.
  Pump([&] { return (xw = FindByName(dpy, DefaultRootWindow(dpy), "kit x11 test")) != 0; });
  ASSERT_NE(xw, 0u);
  RECT ok = window.pm().FindControl(L"ok")->GetPos();
  int x = (ok.left + ok.right) / 2, y = (ok.top + ok.bottom) / 2;
  // Press and release go to the same point, as a click needs both on the button.
  SendButton(dpy, xw, x, y, true);
  SendButton(dpy, xw, x, y, false);
  EXPECT_TRUE(Pump([&] { return window.clicks == 1; }));

  std::string dir = skin.path().string();
  if (const char* keep = std::getenv("DUILIB_SCREENSHOT_DIR")) dir = keep;
  const std::string surface = testing_support::ShotPath(dir, "x11_surface"),
                    screen = testing_support::ShotPath(dir, "x11_screen");
  ASSERT_TRUE(win32::display::WritePng(window.GetHWND(), surface));
  bool captured = false;
  // The capture is tried again until it succeeds, for up to 3 seconds.
  Pump([&] { return captured = win32::display::CaptureScreenPng(window.GetHWND(), screen); }, 3000);
  ASSERT_TRUE(captured);
  RECT rest = window.pm().FindControl(L"rest")->GetPos();
  // The middle sample lies 10 rows above the point that was clicked, so the button must be more
  // than 20 high to contain it.
  const POINT samples[] = {{3, 3}, {x, y - 10}, {(rest.left + rest.right) / 2, (rest.top + rest.bottom) / 2}};
  for (const POINT& p : samples) EXPECT_EQ(PngPixel(screen, p.x, p.y), PngPixel(surface, p.x, p.y));
  // Equality alone would also hold for two blank or two unreadable pictures, so two samples are
  // checked against the skin's colours.
  EXPECT_EQ(PngPixel(screen, samples[1].x, samples[1].y), 0x00A2E8u);
  EXPECT_EQ(PngPixel(screen, samples[2].x, samples[2].y), 0x339900u);
  XCloseDisplay(dpy);
  DestroyWindow(window.GetHWND());
  // Lets the messages that follow the destruction be handled before the next test opens a window.
  Pump([] { return false; }, 20);
}

// A message box that a person answers (here Enter, sent to the box by
// another client) leaves no window active; the first click on a combo box
// then opens its list, and the list stays open.
TEST(X11Backend, AfterAMessageBoxOneClickOpensACombo) {
  const Xvfb* server = Server();
  if (!server) GTEST_SKIP() << "no Xvfb to run against, or the X11 backend did not start";
  duilib_test::SkinDir skin;
  skin.Write("combo.xml", kComboSkin);
  ComboWindow window;
  ASSERT_NE(window.Create(nullptr, L"kit combo test", WS_POPUP | WS_VISIBLE, 0, 40, 40, 300, 200), nullptr);
  ASSERT_TRUE(Pump([&] { return window.pm().GetRoot() && window.pm().GetRoot()->GetWidth() == 300; }));
  Display* dpy = XOpenDisplay(server->display().c_str());
  ASSERT_NE(dpy, nullptr);
  Window xw = 0;
  Pump([&] { return (xw = FindByName(dpy, DefaultRootWindow(dpy), "kit combo test")) != 0; });
  ASSERT_NE(xw, 0u);

  // MessageBoxW blocks the test's thread, so the key must come from another one. It opens its own
  // connection because a Display must not be shared between threads without Xlib's locking.
  std::thread person([&] {
    Display* d = XOpenDisplay(server->display().c_str());
    if (!d) return;
    Window box = 0;
    // Looks for the box for about 5 seconds: 200 tries, 25 ms apart.
    for (int i = 0; i < 200 && !box; ++i) {
      box = FindByName(d, DefaultRootWindow(d), "Notice");
      if (!box) std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(200));  // mapped and focused
    for (int type : {KeyPress, KeyRelease}) {
      XEvent ev{};
      ev.xkey.type = type;
      ev.xkey.display = d;
      ev.xkey.window = box;
      ev.xkey.root = DefaultRootWindow(d);
      // Key events carry keycodes, which depend on the server's keyboard map, so Return is
      // translated first.
      ev.xkey.keycode = XKeysymToKeycode(d, XK_Return);
      ev.xkey.same_screen = True;
      XSendEvent(d, box, True, type == KeyPress ? KeyPressMask : KeyReleaseMask, &ev);
    }
    XFlush(d);
    XCloseDisplay(d);
  });
  EXPECT_EQ(MessageBoxW(nullptr, L"Saved.", L"Notice", MB_OK), IDOK);
  // The thread uses this function's locals by reference and must end before they do.
  person.join();
  Pump([] { return false; }, 300);  // the server's focus changes arrive

  const RECT r = window.combo()->GetPos();
  SendButton(dpy, xw, (r.left + r.right) / 2, (r.top + r.bottom) / 2, true);
  SendButton(dpy, xw, (r.left + r.right) / 2, (r.top + r.bottom) / 2, false);
  EXPECT_TRUE(Pump([&] { return window.combo()->IsDropped(); }, 2000)) << "the click did not open the list";
  // A late focus change could still close the list, so it gets half a second to do so before the
  // second check.
  Pump([] { return false; }, 500);
  EXPECT_TRUE(window.combo()->IsDropped()) << "the list closed again by itself";

  std::string dir = skin.path().string();
  if (const char* keep = std::getenv("DUILIB_SCREENSHOT_DIR")) dir = keep;
  const std::string shot = testing_support::ShotPath(dir, "x11_combo_after_box");
  // The picture is for a person to look at; its result does not decide the test.
  Pump([&] { return win32::display::CaptureScreenPng(window.GetHWND(), shot); }, 3000);
  XCloseDisplay(dpy);
  DestroyWindow(window.GetHWND());
  Pump([] { return false; }, 20);
}

}  // namespace
