// A headless window that builds a skin through the workbench's control
// factory, records the notifications it receives and frees the row records
// they carry, as a page does.
#pragma once

#include <cairo.h>
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "controls/QV_Chart.h"
#include "controls/QV_Chart_MultiLine.h"
#include "controls/QV_Chart_Signal.h"
#include "controls/QV_Collocation_List.h"
#include "controls/QV_EditBar.h"
#include "controls/QV_EditList.h"
#include "controls/QV_EditList_EX.h"
#include "controls/QV_List.h"
#include "controls/QV_SelectBar.h"
#include "controls/QV_SelectPanel.h"
#include "controls/QV_Signal_Intensity_Bar.h"
#include "orvessa/ControlFactory.h"
#include "platform/duilib/skin_dir.h"
#include "win32/display.h"
#include "win32/input.h"
#include "win32/messages.h"
#include "win32/window.h"

namespace list_test {

// One notification as the page saw it.
struct SeenNotify {
  std::wstring type;
  DuiLib::CControlUI* sender = nullptr;
  WPARAM wParam = 0;
};

class ListWindow : public DuiLib::WindowImplBase {
 public:
  std::vector<SeenNotify> seen;
  // Copies of the rows the notifications carried, in arrival order.
  std::vector<QV_ListRow> listRows;
  std::vector<QV_EditListExRow> tableRows;

  LPCTSTR GetWindowClassName() const override { return L"ListTestWindow"; }
  DuiLib::CDuiString GetSkinFolder() override { return L""; }
  DuiLib::CDuiString GetSkinFile() override { return L"lists.xml"; }
  DuiLib::CControlUI* CreateControl(LPCTSTR tag) override { return CreateWorkbenchControl(tag); }
  void Notify(DuiLib::TNotifyUI& msg) override {
    if (msg.sType == L"setfocus" || msg.sType == L"killfocus" || msg.sType == L"windowinit") return;
    seen.push_back(SeenNotify{msg.sType.str(), msg.pSender, msg.wParam});
    // The receiver owns the row in wParam.
    if (msg.sType == QV_EditList::kSetNotification) {
      auto* row = reinterpret_cast<QV_ListRow*>(msg.wParam);
      listRows.push_back(*row);
      delete row;
    } else if (msg.sType == QV_EditList_EX::kSetNotification || msg.sType == QV_EditList_EX::kResetNotification) {
      auto* row = reinterpret_cast<QV_EditListExRow*>(msg.wParam);
      tableRows.push_back(*row);
      delete row;
    }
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
    OpenSkin("<Window size=\"" + std::to_string(width) + "," + std::to_string(height) +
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
                                "</Window>\n",
             width, height);
  }

  // A window over a whole skin text.
  void OpenSkin(const std::string& xml, int width, int height) {
    skin.Write("lists.xml", xml);
    HWND hwnd = window.Create(nullptr, L"list test", WS_POPUP | WS_VISIBLE, 0, 0, 0, width, height);
    ASSERT_NE(hwnd, nullptr);
    ASSERT_TRUE(Pump([&] { return window.pm().GetRoot() && window.pm().GetRoot()->GetWidth() == width; }));
  }

  // A press (button down and up) at a control's centre, never taken for the
  // second half of a double click.
  void Press(DuiLib::CControlUI* control) {
    ASSERT_NE(control, nullptr);
    if (pressed_) Pump([] { return false; }, static_cast<int>(GetDoubleClickTime()) + 50);
    pressed_ = true;
    const RECT r = control->GetPos();
    ASSERT_TRUE(win32::display::InjectMouse(window.GetHWND(), (r.left + r.right) / 2, (r.top + r.bottom) / 2,
                                            win32::display::MouseAction::LeftClick));
    Pump([] { return false; }, 30);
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

 private:
  bool pressed_ = false;
};

}  // namespace list_test
