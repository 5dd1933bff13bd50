// The X11 display under a private Xvfb server: a real X window shows the
// window's surface, a click sent as a real X event (XTest when the server
// has it, else XSendEvent) arrives as WM_LBUTTONDOWN / WM_LBUTTONUP at the
// child's client coordinates, and a picture taken from the server shows what
// was painted; the window's size limits are the window manager's size hints,
// and the window manager's close arrives as WM_SYSCOMMAND SC_CLOSE; message
// boxes are drawn in the workbench's dark palette. Skipped when Xvfb is not
// installed.
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>
#include <cairo.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "support/host_root.h"
#include "win32/display.h"
#include "win32/gdi.h"
#include "win32/message_box.h"
#include "win32/shell_dialogs.h"
#include "win32/threads.h"
#include "win32/window.h"

extern char** environ;

namespace {

std::string FindXvfb() {
  for (const char* dir : {"/usr/bin", "/usr/local/bin", "/bin"}) {
    const std::string p = std::string(dir) + "/Xvfb";
    if (access(p.c_str(), X_OK) == 0) return p;
  }
  return "";
}

// Starts Xvfb on a free display number; it ends by itself when the last
// client (this process) goes away.
bool StartXvfb(const std::string& xvfb, int& displayNumber, pid_t& pid) {
  for (int n = 100 + getpid() % 200, tries = 0; tries < 20; ++n, ++tries) {
    const std::string lock = "/tmp/.X" + std::to_string(n) + "-lock";
    const std::string sock = "/tmp/.X11-unix/X" + std::to_string(n);
    if (access(lock.c_str(), F_OK) == 0 || access(sock.c_str(), F_OK) == 0) continue;
    const std::string name = ":" + std::to_string(n);
    std::vector<std::string> args{xvfb, name, "-screen", "0", "1280x1024x24", "-nolisten", "tcp", "-terminate"};
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
    const int rc = posix_spawn(&pid, xvfb.c_str(), &fa, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&fa);
    if (rc != 0) return false;
    for (int i = 0; i < 100; ++i) {  // up to 5 s for the socket
      if (access(sock.c_str(), F_OK) == 0) {
        displayNumber = n;
        return true;
      }
      int status = 0;
      if (waitpid(pid, &status, WNOHANG) == pid) break;  // it failed: try the next number
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
  }
  return false;
}

std::atomic<int> g_downs{0}, g_ups{0};
std::atomic<LPARAM> g_downAt{-1}, g_upAt{-1};
std::atomic<int> g_closeAsks{0};
constexpr int kMinWidth = 200, kMinHeight = 150;

LRESULT CALLBACK Proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_PAINT: {
      PAINTSTRUCT ps{};
      HDC dc = BeginPaint(hwnd, &ps);
      const bool child = (GetWindowLongPtrW(hwnd, GWL_STYLE) & WS_CHILD) != 0;
      HBRUSH b = CreateSolidBrush(child ? RGB(255, 128, 0) : RGB(0, 64, 200));
      RECT rc{};
      GetClientRect(hwnd, &rc);
      FillRect(dc, &rc, b);
      DeleteObject(b);
      EndPaint(hwnd, &ps);
      return 0;
    }
    case WM_LBUTTONDOWN:
      if (GetWindowLongPtrW(hwnd, GWL_STYLE) & WS_CHILD) {
        g_downAt = lParam;
        ++g_downs;
      }
      return 0;
    case WM_LBUTTONUP:
      if (GetWindowLongPtrW(hwnd, GWL_STYLE) & WS_CHILD) {
        g_upAt = lParam;
        ++g_ups;
      }
      return 0;
    case WM_GETMINMAXINFO:
      reinterpret_cast<MINMAXINFO*>(lParam)->ptMinTrackSize = POINT{kMinWidth, kMinHeight};
      return 0;
    case WM_SYSCOMMAND:
      if ((wParam & 0xFFF0) == SC_CLOSE) {
        ++g_closeAsks;  // kept open: the test destroys it
        return 0;
      }
      return DefWindowProcW(hwnd, msg, wParam, lParam);
    default:
      return DefWindowProcW(hwnd, msg, wParam, lParam);
  }
}

void PumpFor(int ms, const std::function<bool()>& done = [] { return false; }) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (std::chrono::steady_clock::now() < end) {
    MSG m{};
    while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&m);
      DispatchMessageW(&m);
    }
    if (done()) return;
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
  }
}

unsigned PixelAt(const std::string& png, int x, int y) {
  cairo_surface_t* s = cairo_image_surface_create_from_png(png.c_str());
  unsigned v = 0xFFFFFFFF;
  if (cairo_surface_status(s) == CAIRO_STATUS_SUCCESS && x < cairo_image_surface_get_width(s) &&
      y < cairo_image_surface_get_height(s)) {
    const auto* row = cairo_image_surface_get_data(s) + y * cairo_image_surface_get_stride(s);
    v = reinterpret_cast<const uint32_t*>(row)[x] & 0xFFFFFF;
  }
  cairo_surface_destroy(s);
  return v;
}

// Keys typed as the X server delivers them (XTest; false without it).
bool TypeKeys(Display* dpy, const std::vector<KeySym>& keys) {
  using FakeKey = int (*)(Display*, unsigned, int, unsigned long);
  void* xtst = dlopen("libXtst.so.6", RTLD_NOW);
  auto key = xtst ? reinterpret_cast<FakeKey>(dlsym(xtst, "XTestFakeKeyEvent")) : nullptr;
  if (!key) return false;
  for (KeySym k : keys) {
    const KeyCode code = XKeysymToKeycode(dpy, k);
    if (!code) return false;
    key(dpy, code, True, 0);
    key(dpy, code, False, 0);
    XSync(dpy, False);
  }
  return true;
}

// The X window whose name is `name`, among the root's children.
Window FindXWindow(Display* dpy, const char* name) {
  Window root = 0, parent = 0, found = 0;
  Window* children = nullptr;
  unsigned n = 0;
  if (!XQueryTree(dpy, DefaultRootWindow(dpy), &root, &parent, &children, &n)) return 0;
  for (unsigned i = 0; i < n && !found; ++i) {
    char* title = nullptr;
    if (XFetchName(dpy, children[i], &title) && title) {
      if (std::string(title) == name) found = children[i];
      XFree(title);
    }
  }
  if (children) XFree(children);
  return found;
}

// A window's _NET_WM_NAME (UTF-8), "" when it has none.
std::string NetWmName(Display* dpy, Window w) {
  Atom type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  std::string name;
  if (XGetWindowProperty(dpy, w, XInternAtom(dpy, "_NET_WM_NAME", False), 0, 1024, False,
                         XInternAtom(dpy, "UTF8_STRING", False), &type, &format, &count, &after, &data) == Success &&
      data && format == 8)
    name.assign(reinterpret_cast<const char*>(data), count);
  if (data) XFree(data);
  return name;
}

// The window manager's size hints of a window: min and max sizes.
XSizeHints NormalHints(Display* dpy, Window w) {
  XSizeHints hints{};
  long supplied = 0;
  XGetWMNormalHints(dpy, w, &hints, &supplied);
  return hints;
}

// A click at a screen point, as the X server delivers real input.
void ClickAt(Display* dpy, int x, int y) {
  using FakeMotion = int (*)(Display*, int, int, int, unsigned long);
  using FakeButton = int (*)(Display*, unsigned, int, unsigned long);
  using Query = int (*)(Display*, int*, int*, int*, int*);
  void* xtst = dlopen("libXtst.so.6", RTLD_NOW);
  auto query = xtst ? reinterpret_cast<Query>(dlsym(xtst, "XTestQueryExtension")) : nullptr;
  auto motion = xtst ? reinterpret_cast<FakeMotion>(dlsym(xtst, "XTestFakeMotionEvent")) : nullptr;
  auto button = xtst ? reinterpret_cast<FakeButton>(dlsym(xtst, "XTestFakeButtonEvent")) : nullptr;
  int a, b, c, d;
  if (query && motion && button && query(dpy, &a, &b, &c, &d)) {
    motion(dpy, DefaultScreen(dpy), x, y, 0);
    XSync(dpy, False);
    button(dpy, 1, True, 0);
    button(dpy, 1, False, 0);
    XSync(dpy, False);
    return;
  }
  // No XTest: the same events sent to the window under the point.
  Window root = DefaultRootWindow(dpy), target = 0;
  int wx = 0, wy = 0;
  XTranslateCoordinates(dpy, root, root, x, y, &wx, &wy, &target);
  ASSERT_NE(target, 0u);
  XTranslateCoordinates(dpy, root, target, x, y, &wx, &wy, &root);
  for (int type : {ButtonPress, ButtonRelease}) {
    XEvent e{};
    e.xbutton.type = type;
    e.xbutton.display = dpy;
    e.xbutton.window = target;
    e.xbutton.root = DefaultRootWindow(dpy);
    e.xbutton.x = wx;
    e.xbutton.y = wy;
    e.xbutton.x_root = x;
    e.xbutton.y_root = y;
    e.xbutton.button = Button1;
    e.xbutton.same_screen = True;
    XSendEvent(dpy, target, True, type == ButtonPress ? ButtonPressMask : ButtonReleaseMask, &e);
  }
  XSync(dpy, False);
}

TEST(WindowX11, RealWindowTakesARealClickAndShowsWhatWasPainted) {
  const std::string xvfb = FindXvfb();
  if (xvfb.empty()) GTEST_SKIP() << "Xvfb is not installed";
  int number = 0;
  pid_t pid = 0;
  ASSERT_TRUE(StartXvfb(xvfb, number, pid)) << "Xvfb did not start";
  const std::string name = ":" + std::to_string(number);
  setenv("DISPLAY", name.c_str(), 1);
  unsetenv(win32::display::kDisplayVariable);
  XInitThreads();
  Display* probe = nullptr;
  for (int i = 0; i < 100 && !(probe = XOpenDisplay(name.c_str())); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  ASSERT_NE(probe, nullptr) << "Xvfb does not answer";
  ASSERT_EQ(win32::display::Current(), win32::display::Kind::X11);
  EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 1280);
  EXPECT_EQ(GetSystemMetrics(SM_CYSCREEN), 1024);
  RECT work{};
  SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
  EXPECT_EQ(work.right, 1280);

  testing_support::ScopedHostRoot root;
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof(wc);
  wc.lpfnWndProc = Proc;
  wc.lpszClassName = L"X11TestWindow";
  ASSERT_NE(RegisterClassExW(&wc), 0);
  HWND top = CreateWindowExW(0, L"X11TestWindow", L"x11 test", WS_POPUP | WS_VISIBLE, 100, 100, 300, 200, nullptr,
                             nullptr, nullptr, nullptr);
  HWND child = CreateWindowExW(0, L"X11TestWindow", L"", WS_CHILD | WS_VISIBLE, 50, 40, 100, 80, top, nullptr,
                               nullptr, nullptr);
  ASSERT_NE(child, nullptr);
  PumpFor(500);  // mapped, exposed, painted

  ClickAt(probe, 100 + 60, 100 + 55);
  PumpFor(3000, [] { return g_ups.load() > 0; });
  EXPECT_EQ(g_downs.load(), 1);
  EXPECT_EQ(g_ups.load(), 1);
  EXPECT_EQ(GET_X_LPARAM(g_downAt.load()), 10);
  EXPECT_EQ(GET_Y_LPARAM(g_downAt.load()), 15);
  EXPECT_EQ(GET_X_LPARAM(g_upAt.load()), 10);

  const std::string shot = (root.path() / "server.png").string();
  ASSERT_TRUE(win32::display::CaptureScreenPng(top, shot));
  EXPECT_EQ(PixelAt(shot, 5, 5), 0x0040C8u);
  EXPECT_EQ(PixelAt(shot, 60, 50), 0xFF8000u);
  EXPECT_EQ(PixelAt(shot, 299, 199), 0x0040C8u);
  const std::string surface = (root.path() / "surface.png").string();
  ASSERT_TRUE(win32::display::WritePng(top, surface));
  EXPECT_EQ(PixelAt(surface, 60, 50), 0xFF8000u);

  // The window's minimum is the window manager's; a size the program itself
  // gives below it widens the hint, so that no window manager fights it.
  const Window xTop = FindXWindow(probe, "x11 test");
  ASSERT_NE(xTop, 0u);
  EXPECT_EQ(NetWmName(probe, xTop), "x11 test");
  // A text given to the shown window becomes its title in both properties.
  SetWindowTextW(top, L"Orvessa \u00b7 x11");
  PumpFor(100);
  EXPECT_EQ(NetWmName(probe, xTop), "Orvessa \u00b7 x11");
  EXPECT_EQ(FindXWindow(probe, "Orvessa \u00b7 x11"), xTop);
  SetWindowTextW(top, L"x11 test");
  PumpFor(50);
  XSizeHints hints = NormalHints(probe, xTop);
  EXPECT_TRUE(hints.flags & PMinSize);
  EXPECT_EQ(hints.min_width, kMinWidth);
  EXPECT_EQ(hints.min_height, kMinHeight);
  SetWindowPos(top, nullptr, 0, 0, 300, 100, SWP_NOMOVE | SWP_NOZORDER);
  PumpFor(100);
  hints = NormalHints(probe, xTop);
  EXPECT_EQ(hints.min_width, kMinWidth);
  EXPECT_EQ(hints.min_height, 100);

  // The window manager's close, as a window manager sends it.
  XEvent close{};
  close.xclient.type = ClientMessage;
  close.xclient.window = xTop;
  close.xclient.message_type = XInternAtom(probe, "WM_PROTOCOLS", False);
  close.xclient.format = 32;
  close.xclient.data.l[0] = static_cast<long>(XInternAtom(probe, "WM_DELETE_WINDOW", False));
  close.xclient.data.l[1] = CurrentTime;
  XSendEvent(probe, xTop, False, NoEventMask, &close);
  XSync(probe, False);
  PumpFor(3000, [] { return g_closeAsks.load() > 0; });
  EXPECT_EQ(g_closeAsks.load(), 1);
  EXPECT_TRUE(IsWindow(top));

  DestroyWindow(top);
  PumpFor(50);

  // A message box is a real modal window there: shown from a worker thread,
  // answered by clicking its "Yes" button (not the default one).
  std::atomic<int> answer{0};
  std::atomic<DWORD> workerId{0};
  std::atomic<bool> keptOwnMessage{false};
  std::thread worker([&] {
    workerId = GetCurrentThreadId();
    const int a = MessageBoxW(nullptr, L"Delete the record?", L"Question", MB_YESNO | MB_DEFBUTTON2);
    // A thread message that came while the box was up is still there for the thread.
    MSG own{};
    keptOwnMessage = PeekMessageW(&own, reinterpret_cast<HWND>(-1), WM_APP + 5, WM_APP + 5, PM_REMOVE) &&
                     own.wParam == 1 && own.lParam == 2;
    answer = a;
  });
  HWND box = nullptr;
  for (int i = 0; i < 200 && !(box = FindWindowW(L"MessageBoxWindow", L"Question")); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  ASSERT_NE(box, nullptr);
  PostThreadMessageW(workerId.load(), WM_APP + 5, 1, 2);
  std::this_thread::sleep_for(std::chrono::milliseconds(300));  // mapped and painted
  const std::string boxShot = (root.path() / "box.png").string();
  EXPECT_TRUE(win32::display::CaptureScreenPng(box, boxShot));
  // The skin's palette: the window background above, the panel colour of
  // the button row below.
  RECT boxRect{};
  GetWindowRect(box, &boxRect);
  EXPECT_EQ(PixelAt(boxShot, 4, 4), 0x202020u);
  EXPECT_EQ(PixelAt(boxShot, 4, boxRect.bottom - boxRect.top - 4), 0x2A2A2Au);
  RECT yes{};
  ASSERT_TRUE(GetWindowRect(GetDlgItem(box, IDYES), &yes));
  ClickAt(probe, (yes.left + yes.right) / 2, (yes.top + yes.bottom) / 2);
  for (int i = 0; i < 300 && !answer.load(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  if (!answer.load()) PostMessageW(box, WM_CLOSE, 0, 0);  // never leave the worker waiting
  worker.join();
  EXPECT_EQ(answer.load(), IDYES);
  EXPECT_TRUE(keptOwnMessage.load());

  // The folder dialog asks for the path in a window that takes typed keys.
  std::wstring chosen = L"<none>";
  std::thread browser([&] {
    BROWSEINFOW bi{};
    bi.lpszTitle = L"Please Browse Save Path";
    bi.ulFlags = BIF_RETURNONLYFSDIRS | BIF_EDITBOX;
    PIDLIST_ABSOLUTE pidl = SHBrowseForFolderW(&bi);
    wchar_t path[MAX_PATH] = {};
    chosen = pidl && SHGetPathFromIDListW(pidl, path) ? path : L"<cancel>";
    CoTaskMemFree(pidl);
  });
  HWND prompt = nullptr;
  for (int i = 0; i < 200 && !(prompt = FindWindowW(L"PathPromptWindow", nullptr)); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  ASSERT_NE(prompt, nullptr);
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  RECT pr{};
  GetWindowRect(prompt, &pr);
  ClickAt(probe, pr.left + 40, pr.top + 50);  // into the text line
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  const bool typed = TypeKeys(probe, {XK_l, XK_o, XK_g, XK_s, XK_Return});
  for (int i = 0; i < 300 && typed && IsWindow(prompt); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  if (IsWindow(prompt)) PostMessageW(prompt, WM_CLOSE, 0, 0);
  browser.join();
  if (typed) {
    EXPECT_EQ(chosen, L"logs");
  } else {
    std::fprintf(stderr, "no XTest: the typing part was not run\n");
  }
  XCloseDisplay(probe);
  // Xvfb ends by itself once this process's connection closes (-terminate);
  // it is not killed here, so the display never loses its server while the
  // program still talks to it.
}

}  // namespace
