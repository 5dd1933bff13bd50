// A headless window that builds a skin of the workbench's list widgets and
// chart from their tags, records the notifications it receives and frees the
// row records they carry, as a page does.
#pragma once

#include <cairo.h>
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "../platform/duilib/skin_dir.h"
#include "controls/QV_Chart.h"
#include "controls/QV_Chart_MultiLine.h"
#include "controls/QV_Chart_Signal.h"
#include "win32/display.h"
#include "win32/messages.h"
#include "win32/window.h"

namespace list_test {

inline DuiLib::CControlUI* CreateListControl(LPCTSTR tag) {
  using DuiLib::CompareNoCase;
  if (CompareNoCase(tag, L"QV_Chart") == 0) return new QV_Chart;
  if (CompareNoCase(tag, L"QV_Chart_MultiLine") == 0) return new QV_Chart_MultiLine;
  if (CompareNoCase(tag, L"QV_Chart_Signal") == 0) return new QV_Chart_Signal;
  return nullptr;
}

// One notification as the page saw it, with a copy of the row it carried.
struct SeenNotify {
  std::wstring type;
  DuiLib::CControlUI* sender = nullptr;
  WPARAM wParam = 0;
};

class ListWindow : public DuiLib::WindowImplBase {
 public:
  std::vector<SeenNotify> seen;
  // Called for each notification before its record is freed.
  std::function<void(DuiLib::TNotifyUI&)> onNotify;

  LPCTSTR GetWindowClassName() const override { return L"ListTestWindow"; }
  DuiLib::CDuiString GetSkinFolder() override { return L""; }
  DuiLib::CDuiString GetSkinFile() override { return L"lists.xml"; }
  DuiLib::CControlUI* CreateControl(LPCTSTR tag) override { return CreateListControl(tag); }
  void Notify(DuiLib::TNotifyUI& msg) override {
    if (msg.sType == L"setfocus" || msg.sType == L"killfocus" || msg.sType == L"windowinit") return;
    seen.push_back(SeenNotify{msg.sType.str(), msg.pSender, msg.wParam});
    if (onNotify) onNotify(msg);
  }
  DuiLib::CPaintManagerUI& pm() { return m_pm; }
};

// Runs the thread's messages until done() or the time-out.
inline bool Pump(const std::function<bool()>& done, int timeoutMs = 3000) {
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

// A window of the given size over a skin whose body (the controls inside
// the root layout) the test gives.
class ListWindowTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { win32::display::UseHeadless(); }

  void Open(const std::string& body, int width = 800, int height = 600) {
    skin.Write("lists.xml", "<Window size=\"" + std::to_string(width) + "," + std::to_string(height) +
                                "\">\n"
                                "  <Font id=\"3\" name=\"DejaVu Sans\" size=\"11\"/>\n"
                                "  <Font id=\"5\" name=\"DejaVu Sans\" size=\"12\" default=\"true\"/>\n"
                                "  <Font id=\"7\" name=\"DejaVu Sans\" size=\"12\" bold=\"true\"/>\n"
                                "  <Font id=\"10\" name=\"DejaVu Sans\" size=\"12\"/>\n"
                                "  <Style name=\"QV_Edit\" value=\"textcolor=&quot;#FFFFFFFF&quot;\"/>\n"
                                "  <Style name=\"QV_RichEdit\" value=\"textcolor=&quot;#FFFFFFFF&quot;\"/>\n"
                                "  <Style name=\"QV_Button\" value=\"bkcolor=&quot;#FF00A2E8&quot;\"/>\n"
                                "  <VerticalLayout name=\"root\" bkcolor=\"#FF202020\">\n" +
                                body +
                                "  </VerticalLayout>\n"
                                "</Window>\n");
    HWND hwnd = window.Create(nullptr, L"list test", WS_POPUP | WS_VISIBLE, 0, 0, 0, width, height);
    ASSERT_NE(hwnd, nullptr);
    ASSERT_TRUE(Pump([&] { return window.pm().GetRoot() && window.pm().GetRoot()->GetWidth() == width; }));
  }

  void TearDown() override {
    if (window.GetHWND()) DestroyWindow(window.GetHWND());
    Pump([] { return false; }, 20);
  }

  template <class T>
  T* Find(const wchar_t* name) {
    return dynamic_cast<T*>(window.pm().FindControl(name));
  }

  // Lays the window out again after the test changed controls.
  void Relayout() {
    window.pm().NeedUpdate();
    window.pm().UpdateLayout();
  }

  // The window's picture, written to the skin folder and read back.
  struct Picture {
    cairo_surface_t* surface = nullptr;
    ~Picture() {
      if (surface) cairo_surface_destroy(surface);
    }
    uint32_t At(int x, int y) const {
      const unsigned char* d = cairo_image_surface_get_data(surface);
      return *reinterpret_cast<const uint32_t*>(d + y * cairo_image_surface_get_stride(surface) + x * 4) & 0xFFFFFF;
    }
    int Width() const { return cairo_image_surface_get_width(surface); }
    int Height() const { return cairo_image_surface_get_height(surface); }
    int Count(const RECT& r, const std::function<bool(uint32_t)>& pred) const {
      int n = 0;
      for (int y = std::max<int>(0, r.top); y < std::min<int>(Height(), r.bottom); ++y)
        for (int x = std::max<int>(0, r.left); x < std::min<int>(Width(), r.right); ++x) n += pred(At(x, y));
      return n;
    }
  };
  std::unique_ptr<Picture> Shoot(const std::string& file = "shot.png") {
    auto picture = std::make_unique<Picture>();
    const std::string png = (skin.path() / file).string();
    EXPECT_TRUE(win32::display::WritePng(window.GetHWND(), png));
    picture->surface = cairo_image_surface_create_from_png(png.c_str());
    EXPECT_EQ(cairo_surface_status(picture->surface), CAIRO_STATUS_SUCCESS);
    cairo_surface_flush(picture->surface);
    return picture;
  }

  duilib_test::SkinDir skin;
  ListWindow window;
};

}  // namespace list_test
