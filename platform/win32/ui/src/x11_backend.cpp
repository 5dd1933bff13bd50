// The X11 display: one X window per visible top-level window, showing its
// surface; an event thread turns the server's events into raw input for the
// owner threads (mouse, keys, focus, geometry, exposures, the close button).
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/cursorfont.h>
#include <cairo-xlib.h>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstdio>
#include <thread>

#include "display_backend.h"
#include "win32/text.h"
#include "x11_keys.h"

namespace win32::ui {

namespace {

using XWindow = ::Window;

// Shows top-level windows on an X server and feeds the server's events back as raw input. Calls
// from the program arrive through X11Backend's overrides, which look up the X window for a handle
// and send requests. A detached thread runs Loop, which takes events off the connection, maps the
// X window back to its handle and queues input or notes exposures and close requests. Both sides
// share the Display and the window tables, the tables being guarded by mu_. MakeX11Backend must
// prepare Xlib for threads before the connection is opened.
std::atomic<int> g_reportedErrors{0};

// Replaces Xlib's default handler, which would end the process. The counter is atomic because
// errors can surface on whichever thread is reading the connection.
int OnXError(::Display* dpy, XErrorEvent* e) {
  // Requests on windows that the server or a window manager already changed
  // (focus before mapping, a destroyed window) fail harmlessly; a few are
  // reported, the program goes on.
  if (g_reportedErrors.fetch_add(1) < 5) {
    char text[128] = {};
    XGetErrorText(dpy, e->error_code, text, sizeof(text) - 1);
    std::fprintf(stderr, "display: X error %s (request %d)\n", text, e->request_code);
  }
  return 0;
}

// What is known of one top-level window. An id of 0 means that no X window exists yet. rect is the
// last geometry either the program set or the server reported, and comparing against it tells a
// real change from an echo.
struct XWin {
  XWindow id = 0;
  cairo_surface_t* target = nullptr;
  RECT rect{};
  bool mapped = false;
  SIZE minTrack{0, 0};  // the window's own limits; 0: none
  SIZE maxTrack{0, 0};
};

// Xlib takes format 32 properties as arrays of long, even where long has 64 bits, so the fields
// must keep this width and order.
struct MotifHints {
  unsigned long flags;
  unsigned long functions;
  unsigned long decorations;
  long inputMode;
  unsigned long status;
};

// Shapes without an entry get the ordinary left pointer. Two of the numbers share the watch.
int CursorFontShape(int shape) {
  switch (shape) {
    case 32513: return XC_xterm;
    case 32514: return XC_watch;
    case 32515: return XC_crosshair;
    case 32516: return XC_sb_up_arrow;
    case 32642: return XC_bottom_right_corner;
    case 32643: return XC_bottom_left_corner;
    case 32644: return XC_sb_h_double_arrow;
    case 32645: return XC_sb_v_double_arrow;
    case 32646: return XC_fleur;
    case 32648: return XC_X_cursor;
    case 32649: return XC_hand2;
    case 32650: return XC_watch;
    case 32651: return XC_question_arrow;
    default: return XC_left_ptr;
  }
}

// Owner threads and the event thread both work here. mu_ is not recursive: the private helpers
// Create and SetSizeHints expect it held, while Lookup takes it itself. Handle queues input only
// with mu_ released.
class X11Backend final : public DisplayBackend {
 public:
  explicit X11Backend(::Display* dpy) : dpy_(dpy) {
    screen_ = DefaultScreen(dpy_);
    root_ = RootWindow(dpy_, screen_);
    wmProtocols_ = XInternAtom(dpy_, "WM_PROTOCOLS", False);
    wmDelete_ = XInternAtom(dpy_, "WM_DELETE_WINDOW", False);
    netWmName_ = XInternAtom(dpy_, "_NET_WM_NAME", False);
    utf8_ = XInternAtom(dpy_, "UTF8_STRING", False);
    netWorkarea_ = XInternAtom(dpy_, "_NET_WORKAREA", False);
    motifHints_ = XInternAtom(dpy_, "_MOTIF_WM_HINTS", False);
    netActive_ = XInternAtom(dpy_, "_NET_ACTIVE_WINDOW", False);
    netMoveResize_ = XInternAtom(dpy_, "_NET_WM_MOVERESIZE", False);
    // Both ends are non-blocking: Loop drains the read end until it is empty, and Wake must not
    // stall on a full pipe. If no pipe can be made, the descriptors stay -1, which poll ignores,
    // and Loop relies on its time-out.
    if (pipe(wake_) == 0) {
      fcntl(wake_[0], F_SETFL, O_NONBLOCK);
      fcntl(wake_[1], F_SETFL, O_NONBLOCK);
    }
    // Started last, since Loop and Handle use the atoms and the pipe set up above. The thread
    // keeps this pointer, so the object has to live as long as the process.
    thread_ = std::thread([this] { Loop(); });
    thread_.detach();  // runs for the life of the process
  }

  win32::display::Kind kind() const override { return win32::display::Kind::X11; }

  SIZE ScreenSize() override { return SIZE{DisplayWidth(dpy_, screen_), DisplayHeight(dpy_, screen_)}; }

  // Falls back to the whole screen when the window manager publishes no usable work area.
  RECT WorkArea() override {
    const SIZE s = ScreenSize();
    RECT work{0, 0, s.cx, s.cy};
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(dpy_, root_, netWorkarea_, 0, 4, False, XA_CARDINAL, &type, &format, &count, &after,
                           &data) == Success &&
        data && format == 32 && count >= 4) {
      // Format 32 data comes back as longs: left, top, width and height. For example 0, 27, 1920,
      // 1053 becomes a rectangle from (0, 27) to (1920, 1080).
      const long* v = reinterpret_cast<const long*>(data);
      if (v[2] > 0 && v[3] > 0) work = RECT{static_cast<LONG>(v[0]), static_cast<LONG>(v[1]),
                                            static_cast<LONG>(v[0] + v[2]), static_cast<LONG>(v[1] + v[3])};
    }
    if (data) XFree(data);
    Wake();  // the round trip may have queued events the event thread must see
    return work;
  }

  // The X window is made on the first show, and later shows only map it again. Until then the
  // other calls find no id and do nothing, so Create takes the geometry, limits and title from
  // info.
  void Show(HWND top, const TopLevelInfo& info) override {
    std::lock_guard<std::mutex> lock(mu_);
    XWin& xw = wins_[top];
    if (!xw.id) Create(top, xw, info);
    XMapRaised(dpy_, xw.id);
    xw.mapped = true;
    XFlush(dpy_);
  }

  void Hide(HWND top) override {
    std::lock_guard<std::mutex> lock(mu_);
    auto it = wins_.find(top);
    if (it == wins_.end() || !it->second.id) return;
    XUnmapWindow(dpy_, it->second.id);
    it->second.mapped = false;
    XFlush(dpy_);
  }

  void Geometry(HWND top, const RECT& rc) override {
    std::lock_guard<std::mutex> lock(mu_);
    auto it = wins_.find(top);
    if (it == wins_.end() || !it->second.id) return;
    XWin& xw = it->second;
    // Stored before the request goes out, so that the ConfigureNotify it causes compares equal and
    // is not sent back to the program as a change.
    xw.rect = rc;
    // X rejects a width or height of 0.
    const int w = std::max<int>(1, rc.right - rc.left), h = std::max<int>(1, rc.bottom - rc.top);
    SetSizeHints(xw);  // first, so that the window manager lets the program's own size through
    XMoveResizeWindow(dpy_, xw.id, rc.left, rc.top, w, h);
    cairo_xlib_surface_set_size(xw.target, w, h);
    XFlush(dpy_);
  }

  void SizeLimits(HWND top, SIZE minTrack, SIZE maxTrack) override {
    std::lock_guard<std::mutex> lock(mu_);
    auto it = wins_.find(top);
    if (it == wins_.end() || !it->second.id) return;
    it->second.minTrack = minTrack;
    it->second.maxTrack = maxTrack;
    SetSizeHints(it->second);
    XFlush(dpy_);
  }

  void Destroyed(HWND top) override {
    std::lock_guard<std::mutex> lock(mu_);
    auto it = wins_.find(top);
    if (it == wins_.end()) return;
    // The cairo surface draws on the X window, so it goes first. Dropping the id makes Handle
    // ignore events still queued for this window.
    if (it->second.target) cairo_surface_destroy(it->second.target);
    if (it->second.id) {
      byId_.erase(it->second.id);
      XDestroyWindow(dpy_, it->second.id);
      XFlush(dpy_);
    }
    wins_.erase(it);
  }

  void Title(HWND top, const std::wstring& title) override {
    std::lock_guard<std::mutex> lock(mu_);
    auto it = wins_.find(top);
    if (it != wins_.end() && it->second.id) SetTitle(it->second.id, title);
  }

  void Present(HWND top, cairo_surface_t* surface, const RECT& rc) override {
    std::lock_guard<std::mutex> lock(mu_);
    auto it = wins_.find(top);
    if (it == wins_.end() || !it->second.target || !it->second.mapped) return;
    cairo_t* cr = cairo_create(it->second.target);
    cairo_set_source_surface(cr, surface, 0, 0);
    // Copies the pixels as they are instead of blending them over the old content. Source and
    // target share the same origin, so rc picks the same area in both.
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_rectangle(cr, rc.left, rc.top, rc.right - rc.left, rc.bottom - rc.top);
    cairo_fill(cr);
    cairo_destroy(cr);
    // Cairo hands its pending drawing to Xlib here, and XFlush then sends Xlib's buffer to the
    // server.
    cairo_surface_flush(it->second.target);
    XFlush(dpy_);
  }

  void Cursor(HWND top, int shape) override {
    std::lock_guard<std::mutex> lock(mu_);
    auto it = wins_.find(top);
    if (it == wins_.end() || !it->second.id) return;
    const int font = CursorFontShape(shape);
    auto c = cursors_.find(font);
    // Cursors are made once per font shape and shared by the windows, so shape numbers that map to
    // the same glyph use one cursor.
    if (c == cursors_.end()) c = cursors_.emplace(font, XCreateFontCursor(dpy_, static_cast<unsigned>(font))).first;
    XDefineCursor(dpy_, it->second.id, c->second);
    XFlush(dpy_);
  }

  void Minimize(HWND top) override {
    std::lock_guard<std::mutex> lock(mu_);
    auto it = wins_.find(top);
    if (it == wins_.end() || !it->second.id) return;
    XIconifyWindow(dpy_, it->second.id, screen_);
    XFlush(dpy_);
  }

  void Restore(HWND top) override {
    std::lock_guard<std::mutex> lock(mu_);
    auto it = wins_.find(top);
    if (it == wins_.end() || !it->second.id) return;
    XMapRaised(dpy_, it->second.id);
    XFlush(dpy_);
  }

  void Activate(HWND top) override {
    std::lock_guard<std::mutex> lock(mu_);
    auto it = wins_.find(top);
    if (it == wins_.end() || !it->second.id || !it->second.mapped) return;
    XRaiseWindow(dpy_, it->second.id);
    XWindowAttributes a{};
    // The server refuses focus for a window that is not viewable, as when the map request is still
    // with the window manager.
    if (XGetWindowAttributes(dpy_, it->second.id, &a) && a.map_state == IsViewable)
      XSetInputFocus(dpy_, it->second.id, RevertToParent, CurrentTime);
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = it->second.id;
    e.xclient.message_type = netActive_;
    e.xclient.format = 32;
    e.xclient.data.l[0] = 1;
    // Window managers listen on the root window with these masks, so the request goes there and
    // not to the window itself.
    XSendEvent(dpy_, root_, False, SubstructureRedirectMask | SubstructureNotifyMask, &e);
    XFlush(dpy_);
    // Needed because XGetWindowAttributes above is a round trip too.
    Wake();
  }

  // Tells whether a focus report still matches the server's present state, so that a stale one can
  // be discarded. A loss report holds when the focus is elsewhere. A window without an X id cannot
  // have gained focus, so only a loss holds for it.
  bool FocusReportHolds(HWND top, bool gained) override {
    XWindow id = 0;
    {
      std::lock_guard<std::mutex> lock(mu_);
      auto it = wins_.find(top);
      if (it == wins_.end() || !it->second.id) return !gained;
      id = it->second.id;
    }
    // The round trip follows every request sent before it, so the answer
    // already holds the program's own latest focus change.
    XWindow focus = 0;
    int revert = 0;
    XGetInputFocus(dpy_, &focus, &revert);
    Wake();  // the round trip may have queued events the event thread must see
    return (focus == id) == gained;
  }

  void BeginMove(HWND top, POINT at) override {
    std::lock_guard<std::mutex> lock(mu_);
    auto it = wins_.find(top);
    if (it == wins_.end() || !it->second.id || !it->second.mapped) return;
    // The pointer is grabbed implicitly by the button press; the window
    // manager takes the drag over once it is released.
    XUngrabPointer(dpy_, CurrentTime);
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = it->second.id;
    e.xclient.message_type = netMoveResize_;
    e.xclient.format = 32;
    e.xclient.data.l[0] = at.x;
    e.xclient.data.l[1] = at.y;
    e.xclient.data.l[2] = 8;  // move
    e.xclient.data.l[3] = Button1;
    e.xclient.data.l[4] = 1;  // from an application
    XSendEvent(dpy_, root_, False, SubstructureRedirectMask | SubstructureNotifyMask, &e);
    XFlush(dpy_);
  }

  // Reads the pixels from the root window, so anything lying over the area is captured too. The
  // handle is not used.
  bool Capture(HWND, const RECT& screenRect, const std::string& path) override {
    // Waits until the server has processed the drawing requests sent so far.
    XSync(dpy_, False);
    Wake();
    const SIZE s = ScreenSize();
    // XGetImage fails for an area reaching beyond the screen, hence the clipping.
    const RECT r = IntersectRects(screenRect, RECT{0, 0, s.cx, s.cy});
    if (IsEmptyRect(r)) return false;
    const int w = r.right - r.left, h = r.bottom - r.top;
    XImage* img = XGetImage(dpy_, root_, r.left, r.top, static_cast<unsigned>(w), static_cast<unsigned>(h), AllPlanes,
                            ZPixmap);
    if (!img) return false;
    cairo_surface_t* out = cairo_image_surface_create(CAIRO_FORMAT_RGB24, w, h);
    unsigned char* data = cairo_image_surface_get_data(out);
    const int stride = cairo_image_surface_get_stride(out);
    // Scales one colour channel to 0..255 whatever its width. With mask 0xF800 the shift is 11 and
    // the maximum 31, so a raw value of 16 gives 16 * 255 / 31 = 131. An empty mask has to return
    // early, or the search for its lowest bit would not end.
    auto channel = [](unsigned long pixel, unsigned long mask) -> unsigned {
      if (!mask) return 0;
      int shift = 0;
      while (!((mask >> shift) & 1)) ++shift;
      const unsigned long max = mask >> shift;
      return static_cast<unsigned>(((pixel & mask) >> shift) * 255 / max);
    };
    for (int y = 0; y < h; ++y) {
      auto* row = reinterpret_cast<uint32_t*>(data + y * stride);
      for (int x = 0; x < w; ++x) {
        const unsigned long p = XGetPixel(img, x, y);
        row[x] = (channel(p, img->red_mask) << 16) | (channel(p, img->green_mask) << 8) | channel(p, img->blue_mask);
      }
    }
    // The pixels were written behind cairo's back, so it must be told before it uses the surface.
    cairo_surface_mark_dirty(out);
    XDestroyImage(img);
    const bool ok = cairo_surface_write_to_png(out, path.c_str()) == CAIRO_STATUS_SUCCESS;
    cairo_surface_destroy(out);
    return ok;
  }

 private:
  // With mu_ held.
  void Create(HWND top, XWin& xw, const TopLevelInfo& info) {
    // Owned popups without a full caption bypass the window manager, which then neither frames nor
    // places them. WS_CAPTION consists of two bits, so the whole mask is compared: a popup with
    // only WS_BORDER still qualifies.
    const bool transient = (info.style & WS_POPUP) && info.owner && !(info.exStyle & WS_EX_APPWINDOW) &&
                           (info.style & WS_CAPTION) != WS_CAPTION;
    XSetWindowAttributes a{};
    // Without a background the server does not clear exposed areas before they are repainted, and
    // the gravity keeps the old pixels at the top left during a resize. Both reduce flicker.
    a.background_pixmap = None;
    a.bit_gravity = NorthWestGravity;
    a.override_redirect = transient ? True : False;
    a.event_mask = ExposureMask | ButtonPressMask | ButtonReleaseMask | PointerMotionMask | EnterWindowMask |
                   LeaveWindowMask | KeyPressMask | KeyReleaseMask | StructureNotifyMask | FocusChangeMask;
    const int w = std::max<int>(1, info.rect.right - info.rect.left);
    const int h = std::max<int>(1, info.rect.bottom - info.rect.top);
    xw.id = XCreateWindow(dpy_, root_, info.rect.left, info.rect.top, static_cast<unsigned>(w),
                          static_cast<unsigned>(h), 0, CopyFromParent, InputOutput, CopyFromParent,
                          CWBackPixmap | CWBitGravity | CWOverrideRedirect | CWEventMask, &a);
    xw.rect = info.rect;
    // The event thread may already receive events for this id, but its Lookup waits for mu_ until
    // the window is fully set up.
    byId_[xw.id] = top;
    // With this protocol the close button sends a message that Handle turns into a close request.
    // Without it the window manager may simply cut the connection.
    XSetWMProtocols(dpy_, xw.id, &wmDelete_, 1);
    xw.minTrack = info.minTrack;
    xw.maxTrack = info.maxTrack;
    SetSizeHints(xw);
    XClassHint cls{const_cast<char*>("orvessa"), const_cast<char*>("Orvessa")};
    XSetClassHint(dpy_, xw.id, &cls);
    if ((info.style & WS_CAPTION) != WS_CAPTION) {
      MotifHints m{2, 0, 0, 0, 0};  // decorations: none
      XChangeProperty(dpy_, xw.id, motifHints_, motifHints_, 32, PropModeReplace,
                      reinterpret_cast<unsigned char*>(&m), 5);
    }
    // The owner may never have been shown and then has no X window to refer to.
    if (info.owner) {
      auto o = wins_.find(info.owner);
      if (o != wins_.end() && o->second.id) XSetTransientForHint(dpy_, xw.id, o->second.id);
    }
    SetTitle(xw.id, info.title);
    // The visual must be that of the window, which took the root's through CopyFromParent.
    xw.target = cairo_xlib_surface_create(dpy_, xw.id, DefaultVisual(dpy_, screen_), w, h);
  }

  // The window manager's size hints: the window's own limits for what a
  // user does, widened to the size the program gave it (the program may go
  // below its minimum, as the close animation does).
  void SetSizeHints(const XWin& xw) {
    const int w = std::max<int>(1, xw.rect.right - xw.rect.left), h = std::max<int>(1, xw.rect.bottom - xw.rect.top);
    XSizeHints hints{};
    hints.flags = USPosition | PPosition | USSize | PSize;
    hints.x = xw.rect.left;
    hints.y = xw.rect.top;
    hints.width = w;
    hints.height = h;
    if (xw.minTrack.cx > 0 || xw.minTrack.cy > 0) {
      hints.flags |= PMinSize;
      // A minimum of 200 with a present width of 50 gives 50, so the program's own size stays
      // allowed. An axis without a limit gets 1 here, and 32767 for the maximum below.
      hints.min_width = std::min<int>(w, std::max<int>(1, xw.minTrack.cx));
      hints.min_height = std::min<int>(h, std::max<int>(1, xw.minTrack.cy));
    }
    if (xw.maxTrack.cx > 0 || xw.maxTrack.cy > 0) {
      hints.flags |= PMaxSize;
      hints.max_width = xw.maxTrack.cx > 0 ? std::max<int>(w, xw.maxTrack.cx) : 32767;
      hints.max_height = xw.maxTrack.cy > 0 ? std::max<int>(h, xw.maxTrack.cy) : 32767;
    }
    XSetWMNormalHints(dpy_, xw.id, &hints);
  }

  void SetTitle(XWindow id, const std::wstring& title) {
    const std::string utf8 = win32::WideToUtf8(title);
    // Sets the old title property for window managers that do not read the UTF-8 one below.
    XStoreName(dpy_, id, utf8.c_str());
    XChangeProperty(dpy_, id, netWmName_, utf8_, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(utf8.data()), static_cast<int>(utf8.size()));
    XFlush(dpy_);
  }

  void Wake() {
    const char c = 1;
    // A failed write on a full pipe does no harm, because the bytes already in it will wake the
    // thread.
    if (wake_[1] >= 0) [[maybe_unused]] auto n = write(wake_[1], &c, 1);
  }

  HWND Lookup(XWindow id) {
    std::lock_guard<std::mutex> lock(mu_);
    auto it = byId_.find(id);
    return it == byId_.end() ? nullptr : it->second;
  }

  void Loop() {
    pollfd fds[2] = {{ConnectionNumber(dpy_), POLLIN, 0}, {wake_[0], POLLIN, 0}};
    for (;;) {
      // Events already in Xlib's queue do not make the socket readable, so the queue is emptied
      // before sleeping in poll.
      while (XPending(dpy_)) {
        XEvent ev{};
        XNextEvent(dpy_, &ev);
        Handle(ev);
      }
      // Other threads' round trips can move events into Xlib's queue without
      // waking this poll; the short time-out bounds how long they wait.
      poll(fds, 2, 20);
      if (fds[1].revents & POLLIN) {
        char buf[64];
        while (read(wake_[0], buf, sizeof(buf)) > 0) {
        }
      }
    }
  }

  // The position is relative to the X window, and the server's millisecond time is cut to 32 bits.
  // wheel is 0 except for wheel events.
  void QueueMouse(HWND top, int x, int y, MouseEvent e, int wheel, Time time) {
    RawInput in;
    in.kind = RawKind::Mouse;
    in.top = top;
    in.pt = POINT{x, y};
    in.mouse = e;
    in.wheel = wheel;
    in.time = static_cast<DWORD>(time);
    QueueRawInput(in);
  }

  void Handle(XEvent& ev) {
    HWND top = Lookup(ev.xany.window);
    // Events for windows already destroyed, or never made here, end at this point.
    if (!top) return;
    switch (ev.type) {
      case Expose:
        NoteExposed(top, RECT{ev.xexpose.x, ev.xexpose.y, ev.xexpose.x + ev.xexpose.width,
                              ev.xexpose.y + ev.xexpose.height});
        break;
      case ButtonPress:
      case ButtonRelease: {
        const bool down = ev.type == ButtonPress;
        const int x = ev.xbutton.x, y = ev.xbutton.y;
        switch (ev.xbutton.button) {
          case Button1: QueueMouse(top, x, y, down ? MouseEvent::LeftDown : MouseEvent::LeftUp, 0, ev.xbutton.time); break;
          case Button2: QueueMouse(top, x, y, down ? MouseEvent::MiddleDown : MouseEvent::MiddleUp, 0, ev.xbutton.time); break;
          case Button3: QueueMouse(top, x, y, down ? MouseEvent::RightDown : MouseEvent::RightUp, 0, ev.xbutton.time); break;
          // X reports a wheel notch as a press and release of button 4 or 5. Only the press
          // counts, or each notch would scroll twice.
          case Button4:
            if (down) QueueMouse(top, x, y, MouseEvent::Wheel, 120, ev.xbutton.time);
            break;
          case Button5:
            if (down) QueueMouse(top, x, y, MouseEvent::Wheel, -120, ev.xbutton.time);
            break;
          default: break;
        }
        break;
      }
      case MotionNotify:
        // Keeps only the newest of the queued moves: with positions 10, 12 and 15 waiting, one
        // move to 15 is delivered.
        while (XCheckTypedWindowEvent(dpy_, ev.xany.window, MotionNotify, &ev)) {
        }
        QueueMouse(top, ev.xmotion.x, ev.xmotion.y, MouseEvent::Move, 0, ev.xmotion.time);
        break;
      case EnterNotify:
        // Entering counts as a move, so the pointer's position is known even if it then rests.
        QueueMouse(top, ev.xcrossing.x, ev.xcrossing.y, MouseEvent::Move, 0, ev.xcrossing.time);
        break;
      case LeaveNotify:
        // Crossings caused by a grab starting or ending do not mean that the pointer left.
        if (ev.xcrossing.mode == NotifyNormal) {
          RawInput in;
          in.kind = RawKind::Leave;
          in.top = top;
          QueueRawInput(in);
        }
        break;
      case KeyPress:
      case KeyRelease:
        Key(top, ev);
        break;
      case ConfigureNotify: {
        int x = 0, y = 0;
        XWindow child = 0;
        // The event's own position may be relative to a window manager's frame, so the window's
        // origin is translated to root coordinates.
        XTranslateCoordinates(dpy_, ev.xconfigure.window, root_, 0, 0, &x, &y, &child);
        const RECT rc{x, y, x + ev.xconfigure.width, y + ev.xconfigure.height};
        bool changed = false;
        {
          std::lock_guard<std::mutex> lock(mu_);
          auto it = wins_.find(top);
          if (it != wins_.end()) {
            const RECT& k = it->second.rect;
            changed = k.left != rc.left || k.top != rc.top || k.right != rc.right || k.bottom != rc.bottom;
            it->second.rect = rc;
            // The drawing surface has to follow the new size, or cairo would clip to the old one.
            if (changed) cairo_xlib_surface_set_size(it->second.target, ev.xconfigure.width, ev.xconfigure.height);
          }
        }
        if (changed) {
          RawInput in;
          in.kind = RawKind::Configure;
          in.top = top;
          in.rect = rc;
          QueueRawInput(in);
        }
        break;
      }
      case ClientMessage:
        if (ev.xclient.message_type == wmProtocols_ && static_cast<Atom>(ev.xclient.data.l[0]) == wmDelete_)
          NoteCloseRequested(top);
        break;
      case FocusIn:
      case FocusOut: {
        // Keyboard grabs produce passing focus events that are no change of the active window.
        if (ev.xfocus.mode == NotifyGrab || ev.xfocus.mode == NotifyUngrab) break;
        if (ev.xfocus.detail == NotifyPointer || ev.xfocus.detail == NotifyInferior) break;
        RawInput in;
        in.kind = ev.type == FocusIn ? RawKind::Activate : RawKind::Deactivate;
        in.top = top;
        QueueRawInput(in);
        break;
      }
      default:
        break;
    }
  }

  void Key(HWND top, XEvent& ev) {
    const bool down = ev.type == KeyPress;
    // Only a release can begin an auto-repeat pair. The check also guarantees a queued event, so
    // XPeekEvent does not block.
    if (!down && XEventsQueued(dpy_, QueuedAfterReading)) {
      // Auto-repeat arrives as release + press at the same time: Windows
      // sends repeated key downs instead.
      XEvent next{};
      XPeekEvent(dpy_, &next);
      if (next.type == KeyPress && next.xkey.time == ev.xkey.time && next.xkey.keycode == ev.xkey.keycode) return;
    }
    char buf[16] = {};
    KeySym shifted = NoSymbol;
    const int n = XLookupString(&ev.xkey, buf, sizeof(buf) - 1, &shifted, nullptr);
    // Index 0 is the unshifted symbol, so the virtual key stays the same whether or not Shift is
    // down. The shifted symbol serves only for the text.
    const KeySym plain = XLookupKeysym(&ev.xkey, 0);
    bool extended = false;
    const UINT vk = VirtualKeyFromKeysym(plain, &extended);
    if (!vk) return;
    RawInput in;
    in.kind = RawKind::Key;
    in.top = top;
    in.vk = vk;
    in.down = down;
    // X keycodes start at 8, so keycode 38 gives scan code 30.
    in.scan = ev.xkey.keycode >= 8 ? ev.xkey.keycode - 8 : 0;
    in.extended = extended;
    in.time = static_cast<DWORD>(ev.xkey.time);
    if (down) {
      // With Ctrl held the symbol is still the letter, so the control character must be taken from
      // the buffer first: Ctrl+A puts 1 there. Releases carry no text.
      if (n == 1 && static_cast<unsigned char>(buf[0]) < 0x20)
        in.text.assign(1, static_cast<wchar_t>(buf[0]));  // Ctrl+letter, Enter, Tab, Esc, Backspace
      else if (wchar_t c = CharFromKeysym(shifted))
        in.text.assign(1, c);
    }
    QueueRawInput(in);
  }

  ::Display* dpy_;
  int screen_ = 0;
  XWindow root_ = 0;
  Atom wmProtocols_ = 0, wmDelete_ = 0, netWmName_ = 0, utf8_ = 0, netWorkarea_ = 0, motifHints_ = 0, netActive_ = 0,
       netMoveResize_ = 0;
  // Loop reads from the first end and Wake writes to the second.
  int wake_[2] = {-1, -1};
  std::thread thread_;
  // Guards wins_, byId_ and cursors_. Access to the Display relies on Xlib's own locking.
  std::mutex mu_;
  std::unordered_map<HWND, XWin> wins_;
  // The reverse of wins_, filled in Create and cleared in Destroyed, so both must change together.
  std::unordered_map<XWindow, HWND> byId_;
  std::unordered_map<int, ::Cursor> cursors_;
};

}  // namespace

std::unique_ptr<DisplayBackend> MakeX11Backend() {
  // Has to be the first Xlib call, since the event thread and the callers share one connection.
  XInitThreads();
  ::Display* dpy = XOpenDisplay(nullptr);
  if (!dpy) {
    std::fprintf(stderr, "display: cannot open X display \"%s\", running headless\n",
                 std::getenv("DISPLAY") ? std::getenv("DISPLAY") : "");
    return nullptr;
  }
  // Installed before the backend sends its first request and starts its thread.
  XSetErrorHandler(OnXError);
  return std::make_unique<X11Backend>(dpy);
}

}  // namespace win32::ui
