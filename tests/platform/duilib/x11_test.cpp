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

#include "backend_skin.h"
#include "skin_dir.h"
#include "win32/display.h"
#include "win32/messages.h"
#include "win32/window.h"

// Xlib last: its macros must not meet the kit's headers.
#include <X11/Xlib.h>

using namespace DuiLib;

namespace {

const char* const kSkin = duilib_test::kBackendSkin;

class ClickWindow : public WindowImplBase {
 public:
  int clicks = 0;
  LPCTSTR GetWindowClassName() const override { return L"KitX11TestWindow"; }
  CDuiString GetSkinFolder() override { return L""; }
  CDuiString GetSkinFile() override { return L"x11.xml"; }
  void Notify(TNotifyUI& msg) override {
    if (msg.sType == DUI_MSGTYPE_CLICK && msg.pSender && msg.pSender->GetName() == L"ok") ++clicks;
  }
  CPaintManagerUI& pm() { return m_pm; }
};

bool Pump(const std::function<bool()>& done, int timeoutMs = 5000) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
    if (done()) return true;
    if (std::chrono::steady_clock::now() > deadline) return false;
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 5, QS_ALLINPUT);
  }
}

// A private X server for this test program. It ends by itself once its last
// client (this process's display connection) is gone; Stop ends it earlier.
class Xvfb {
 public:
  bool Start() {
    if (access("/usr/bin/Xvfb", X_OK) != 0) return false;
    int fds[2];
    if (pipe(fds) != 0) return false;
    pid_ = fork();
    if (pid_ == 0) {
      close(fds[0]);
      int devnull = open("/dev/null", O_WRONLY);
      dup2(devnull, 2);
      std::string fd = std::to_string(fds[1]);
      execl("/usr/bin/Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1024x768x24", "-nolisten", "tcp",
            "-terminate", static_cast<char*>(nullptr));
      _exit(127);
    }
    close(fds[1]);
    std::string number;
    pollfd p{fds[0], POLLIN, 0};
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < deadline) {
      if (poll(&p, 1, 100) > 0) {
        char c;
        ssize_t n = read(fds[0], &c, 1);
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
      waitpid(pid_, nullptr, 0);
      pid_ = -1;
    }
  }
  const std::string& display() const { return display_; }

 private:
  pid_t pid_ = -1;
  std::string display_;
};

Window FindByName(Display* dpy, Window w, const char* name) {
  char* title = nullptr;
  if (XFetchName(dpy, w, &title) && title) {
    bool match = std::string(title) == name;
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

TEST(X11Backend, RealButtonEventClicksAndTheScreenMatchesTheSurface) {
  // The backend keeps its display connection to the end of the process, so
  // the server must outlive this test: it is left to end with its clients.
  static Xvfb server;
  if (!server.Start()) GTEST_SKIP() << "no Xvfb to run against";
  setenv("DISPLAY", server.display().c_str(), 1);
  unsetenv(win32::display::kDisplayVariable);
  if (win32::display::Current() != win32::display::Kind::X11) {
    server.Stop();
    GTEST_SKIP() << "the X11 backend did not start";
  }

  duilib_test::SkinDir skin;
  skin.Write("x11.xml", kSkin);
  ClickWindow window;
  ASSERT_NE(window.Create(nullptr, L"kit x11 test", WS_POPUP | WS_VISIBLE, 0, 40, 40, 300, 200), nullptr);
  ASSERT_TRUE(Pump([&] { return window.pm().GetRoot() && window.pm().GetRoot()->GetWidth() == 300; }));

  Display* dpy = XOpenDisplay(server.display().c_str());
  ASSERT_NE(dpy, nullptr);
  Window xw = 0;
  Pump([&] { return (xw = FindByName(dpy, DefaultRootWindow(dpy), "kit x11 test")) != 0; });
  ASSERT_NE(xw, 0u);
  RECT ok = window.pm().FindControl(L"ok")->GetPos();
  int x = (ok.left + ok.right) / 2, y = (ok.top + ok.bottom) / 2;
  SendButton(dpy, xw, x, y, true);
  SendButton(dpy, xw, x, y, false);
  EXPECT_TRUE(Pump([&] { return window.clicks == 1; }));

  std::string dir = skin.path().string();
  if (const char* keep = std::getenv("DUILIB_SCREENSHOT_DIR")) dir = keep;
  std::string surface = dir + "/x11_surface.png", screen = dir + "/x11_screen.png";
  ASSERT_TRUE(win32::display::WritePng(window.GetHWND(), surface));
  bool captured = false;
  Pump([&] { return captured = win32::display::CaptureScreenPng(window.GetHWND(), screen); }, 3000);
  ASSERT_TRUE(captured);
  RECT rest = window.pm().FindControl(L"rest")->GetPos();
  const POINT samples[] = {{3, 3}, {x, y - 10}, {(rest.left + rest.right) / 2, (rest.top + rest.bottom) / 2}};
  for (const POINT& p : samples) EXPECT_EQ(PngPixel(screen, p.x, p.y), PngPixel(surface, p.x, p.y));
  EXPECT_EQ(PngPixel(screen, samples[1].x, samples[1].y), 0x00A2E8u);
  EXPECT_EQ(PngPixel(screen, samples[2].x, samples[2].y), 0x339900u);
  XCloseDisplay(dpy);
  DestroyWindow(window.GetHWND());
  Pump([] { return false; }, 20);
}

}  // namespace
