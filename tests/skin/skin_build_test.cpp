// Builds the whole skin with the UI kit in a headless 1620 x 950 window, as
// the main window does at start: the kit reports no problem (unknown tag or
// style, missing image), the named controls are found with their kinds, the
// frame's bands are stacked without overlapping, no visible text is wider
// than its control, the painted window shows the dark palette, and every page
// fits the window at every size from the minimum up. The pictures are kept as
// skin_main_window and skin_minimum_window (with the run's token) in the
// build folder.
#include <cairo.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "duilib/UIlib.h"
#include "support/host_root.h"
#include "support/shot_path.h"
#include "win32/display.h"
#include "win32/window.h"

// Pango measures text with the help of its own worker threads ("[pango]
// FcInit", "[pango] FcFontSetMatch"), which meet the caller inside the
// uninstrumented font and drawing libraries, and fontconfig keeps its caches
// for the life of the process. Neither is this program's doing; the
// suppressions name only those libraries.
extern "C" const char* __tsan_default_suppressions() {
  return "race:libfontconfig.so\n"
         "race:libpangoft2-1.0.so\n"
         "race:libglib-2.0.so\n"
         "race:libcairo.so\n";
}
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

namespace {

using namespace DuiLib;

const bool kHeadless = win32::display::UseHeadless();

#define SKIN_WIDEN2(x) L##x
#define SKIN_WIDEN(x) SKIN_WIDEN2(x)

// Until the workbench's own controls exist, the custom tags the frame uses
// are built by plain kit controls of the same role.
class StandIns : public IDialogBuilderCallback {
 public:
  CControlUI* CreateControl(LPCTSTR tag) override {
    if (CompareNoCase(tag, L"Cst_Drawer") == 0 || CompareNoCase(tag, L"QV_AT_Sender") == 0 ||
        CompareNoCase(tag, L"QV_List") == 0 || CompareNoCase(tag, L"QV_Signal_Intensity_Bar") == 0 ||
        CompareNoCase(tag, L"QV_EditList_EX") == 0 || CompareNoCase(tag, L"QV_SelectPanel") == 0 ||
        CompareNoCase(tag, L"QV_Collocation_List") == 0 ||
        CompareNoCase(tag, L"QV_EditList") == 0)
      return new CVerticalLayoutUI;
    if (CompareNoCase(tag, L"CCst_ComboUI") == 0) return new CComboUI;
    if (CompareNoCase(tag, L"Cst_Button") == 0) return new CButtonUI;
    if (CompareNoCase(tag, L"Cst_Label") == 0) return new CLabelUI;
    return nullptr;
  }
};

CPaintManagerUI* g_pm = nullptr;

LRESULT SkinWindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  LRESULT r = 0;
  if (g_pm && g_pm->MessageHandler(msg, wParam, lParam, r)) return r;
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

LPCWSTR SkinWindowClass() {
  static const bool registered = [] {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof(wc);
    wc.lpfnWndProc = SkinWindowProc;
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    wc.lpszClassName = L"SkinCheckWindow";
    return RegisterClassExW(&wc) != 0;
  }();
  (void)registered;
  return L"SkinCheckWindow";
}

void Drain() {
  MSG m{};
  for (int i = 0; i < 100000 && PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE); ++i) {
    TranslateMessage(&m);
    DispatchMessageW(&m);
  }
}

std::string Narrow(const CDuiString& s) {
  std::string out;
  for (wchar_t c : std::wstring(s.GetData())) out.push_back(c < 128 ? static_cast<char>(c) : '?');
  return out;
}

int Width(const RECT& r) { return r.right - r.left; }
int Height(const RECT& r) { return r.bottom - r.top; }

class SkinBuild : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(kHeadless);
    CPaintManagerUI::SetResourcePath(SKIN_WIDEN(ORVESSA_SKIN_ROOT));
    CPaintManagerUI::SetLogHook([this](const std::wstring& m) { log_.push_back(m); });
    pm_ = std::make_unique<CPaintManagerUI>();
    g_pm = pm_.get();
    hwnd_ = CreateWindowExW(0, SkinWindowClass(), L"DUIWnd", WS_POPUP | WS_VISIBLE, 0, 0, 1620, 950, nullptr,
                            nullptr, nullptr, nullptr);
    ASSERT_NE(hwnd_, nullptr);
    pm_->Init(hwnd_);
    CDialogBuilder builder;
    root_ = builder.Create(L"//skin//xml//duilib.xml", nullptr, &standIns_, pm_.get());
    ASSERT_NE(root_, nullptr) << Narrow(builder.GetLastErrorLocation()) << ": "
                              << Narrow(builder.GetLastErrorMessage());
    ASSERT_TRUE(pm_->AttachDialog(root_));
    Drain();
  }

  void TearDown() override {
    if (hwnd_) DestroyWindow(hwnd_);
    Drain();
    g_pm = nullptr;
    pm_.reset();
    CPaintManagerUI::SetLogHook(nullptr);
  }

  CControlUI* Find(const wchar_t* name) { return pm_->FindControl(name); }

  RECT PosOf(const wchar_t* name) {
    CControlUI* c = Find(name);
    EXPECT_NE(c, nullptr) << Narrow(name);
    return c ? c->GetPos() : RECT{};
  }

  // Every visible control with text, walking only into visible containers.
  void CollectTexts(CControlUI* c, std::vector<CControlUI*>& out) {
    if (!c || !c->IsVisible()) return;
    if (!c->GetText().IsEmpty() && c->GetInterface(DUI_CTR_LABEL)) out.push_back(c);
    auto* container = static_cast<IContainerUI*>(c->GetInterface(DUI_CTR_ICONTAINER));
    if (!container) return;
    for (int i = 0; i < container->GetCount(); ++i) CollectTexts(container->GetItemAt(i), out);
  }

  StandIns standIns_;
  std::unique_ptr<CPaintManagerUI> pm_;
  HWND hwnd_ = nullptr;
  CControlUI* root_ = nullptr;
  std::vector<std::wstring> log_;
  testing_support::ScopedHostRoot host_;
};

TEST_F(SkinBuild, BuildsWithoutProblemsAndFindsTheNamedControls) {
  for (const std::wstring& m : log_) ADD_FAILURE() << "kit reported: " << Narrow(m.c_str());

  struct Named {
    const wchar_t* name;
    const wchar_t* kind;
  };
  const Named named[] = {
      {L"main_page", DUI_CTR_TABLAYOUT},        {L"ModuleInfo_tool", DUI_CTR_TABLAYOUT},
      {L"GNSS_tool", DUI_CTR_TABLAYOUT},        {L"FwSwitch_tool", DUI_CTR_TABLAYOUT},
      {L"opt_ModuleInfo_OTA", DUI_CTR_OPTION},  {L"AT_Sender_Show", DUI_CTR_OPTION},
      {L"closebtn", DUI_CTR_BUTTON},            {L"0_1_Connect_BT", DUI_CTR_BUTTON},
      {L"0_1_ConnectMode_CB", DUI_CTR_COMBO},   {L"Instance_Name_LB", DUI_CTR_LABEL},
      {L"4_1_IMEI_RHED", DUI_CTR_LABEL},        {L"4_1_Signal", DUI_CTR_PROGRESS},
      {L"Common_Info_Co", DUI_CTR_ICONTAINER},  {L"ModuleInfo_Config", DUI_CTR_ICONTAINER},
      {L"GNSS_FactoryTest", DUI_CTR_ICONTAINER}, {L"FwSwitch_Main", DUI_CTR_ICONTAINER},
  };
  for (const Named& n : named) {
    CControlUI* c = Find(n.name);
    ASSERT_NE(c, nullptr) << Narrow(n.name);
    EXPECT_NE(c->GetInterface(n.kind), nullptr) << Narrow(n.name) << " is no " << Narrow(n.kind);
  }
  // The sub-tab layouts hold their pages in the order of the page ids.
  auto* moduleInfo = static_cast<CTabLayoutUI*>(Find(L"ModuleInfo_tool")->GetInterface(DUI_CTR_TABLAYOUT));
  ASSERT_NE(moduleInfo, nullptr);
  EXPECT_EQ(moduleInfo->GetCount(), 15);
  EXPECT_EQ(moduleInfo->GetItemAt(9), Find(L"ModuleInfo_OTA"));
  // Hidden at start: the log button, the restore button and the AT console.
  EXPECT_FALSE(Find(L"Open_Log")->IsVisible());
  EXPECT_FALSE(Find(L"restorebtn")->IsVisible());
  EXPECT_FALSE(Find(L"AT_Sender")->IsVisible());
}

TEST_F(SkinBuild, FrameBandsStackWithoutOverlapAndButtonsFit) {
  // Top to bottom, each band starts at or below the end of the one above.
  const wchar_t* bands[] = {L"0_1_Connect_Panel_CO", L"0_1_Connect_Panel_drawer", L"Common_Info_Co",
                            L"Common_Info_Co_drawer", L"main_page"};
  RECT caption = Find(L"Instance_Name_LB")->GetParent()->GetPos();
  EXPECT_EQ(caption.top, 0);
  EXPECT_EQ(Width(caption), 1620);
  int bottom = caption.bottom;
  for (const wchar_t* b : bands) {
    RECT r = PosOf(b);
    SCOPED_TRACE(Narrow(b));
    EXPECT_GE(r.top, bottom);
    EXPECT_GT(Height(r), 0);
    EXPECT_LE(r.right, 1620);
    bottom = r.bottom;
  }
  EXPECT_LE(bottom, 950);
  EXPECT_EQ(Height(PosOf(L"0_1_Connect_Panel_CO")), 80);
  EXPECT_EQ(Height(PosOf(L"Common_Info_Co")), 130);
  EXPECT_EQ(Height(PosOf(L"0_1_Connect_Panel_drawer")), 13);

  // The caption's visible controls lie side by side inside the caption, the
  // close button at its right end.
  const wchar_t* captionRow[] = {L"Instance_Name_LB", L"AT_Sender_Show", L"adj", L"minbtn", L"maxbtn", L"closebtn"};
  int right = caption.left;
  for (const wchar_t* c : captionRow) {
    RECT r = PosOf(c);
    SCOPED_TRACE(Narrow(c));
    EXPECT_GE(r.left, right);
    EXPECT_GE(r.top, caption.top);
    EXPECT_LE(r.bottom, caption.bottom);
    EXPECT_GT(Width(r), 0);
    right = r.right;
  }
  EXPECT_GE(right, 1620 - 8);
}

TEST_F(SkinBuild, NoVisibleTextIsClipped) {
  // Values as long as the module and the main window give them.
  struct Sample {
    const wchar_t* name;
    const wchar_t* text;
  };
  const Sample samples[] = {
      {L"Instance_Name_LB", L"Orvessa-KT590-5G  V10.10.100.1000"},
      {L"0_1_CurConnect_RHED", L"KT590 5G Modem AT Port (COM12)"},
      {L"4_1_Manufacturer_RHED", L"Manufacturer Name"},
      {L"4_1_Model_ID_RHED", L"KT590-5G"},
      {L"4_1_FW_RHED", L"89590.1000.00.29.20.00"},
      {L"4_1_HW_RHED", L"V1.00"},
      {L"4_1_IMEI_RHED", L"865903040123456"},
      {L"4_1_SN_RHED", L"QV590A24A0012345"},
      {L"4_1_ICCID1_RHED", L"89860012345678901234"},
      {L"4_1_IMSI_RHED", L"460001234567890"},
      {L"4_1_IOT_State_RHED", L"Disable"},
      {L"4_1_Service_Mode_RHED", L"IOT_Service"},
      {L"4_1_Device_Mode_RHED", L"!!!NULL!!!"},
      {L"4_1_DEV_OTA_RHED", L"00.01.0008"},
  };
  for (const Sample& s : samples) {
    CControlUI* c = Find(s.name);
    ASSERT_NE(c, nullptr) << Narrow(s.name);
    c->SetText(s.text);
  }
  // Every page once, so that each page's title is measured too.
  std::vector<CControlUI*> texts;
  const wchar_t* subTabs[] = {L"ModuleInfo_tool", L"GNSS_tool", L"FwSwitch_tool"};
  auto* mainPage = static_cast<CTabLayoutUI*>(Find(L"main_page")->GetInterface(DUI_CTR_TABLAYOUT));
  ASSERT_NE(mainPage, nullptr);
  for (int t = 0; t < 3; ++t) {
    mainPage->SelectItem(t, false);
    auto* sub = static_cast<CTabLayoutUI*>(Find(subTabs[t])->GetInterface(DUI_CTR_TABLAYOUT));
    ASSERT_NE(sub, nullptr);
    for (int i = 0; i < sub->GetCount(); ++i) {
      sub->SelectItem(i, false);
      Drain();
      texts.clear();
      CollectTexts(root_, texts);
      for (CControlUI* c : texts) {
        auto* label = static_cast<CLabelUI*>(c->GetInterface(DUI_CTR_LABEL));
        RECT pad = label->GetTextPadding();
        SIZE need = CRenderEngine::GetTextSize(pm_->GetPaintDC(), pm_.get(), c->GetText().GetData(), label->GetFont(),
                                               DT_SINGLELINE);
        RECT r = c->GetPos();
        EXPECT_LE(need.cx, Width(r) - pad.left - pad.right)
            << "\"" << Narrow(c->GetText()) << "\" (" << Narrow(c->GetName()) << ") does not fit";
        EXPECT_LE(need.cy, Height(r)) << "\"" << Narrow(c->GetText()) << "\" is taller than its control";
      }
    }
  }
  EXPECT_FALSE(texts.empty());
}

// Pixel of a PNG, as 0xRRGGBB.
uint32_t PixelAt(const std::string& png, int x, int y) {
  cairo_surface_t* s = cairo_image_surface_create_from_png(png.c_str());
  uint32_t v = 0xFFFFFFFF;
  if (cairo_surface_status(s) == CAIRO_STATUS_SUCCESS && x < cairo_image_surface_get_width(s) &&
      y < cairo_image_surface_get_height(s)) {
    const auto* row = cairo_image_surface_get_data(s) + y * cairo_image_surface_get_stride(s);
    v = reinterpret_cast<const uint32_t*>(row)[x] & 0xFFFFFF;
  }
  cairo_surface_destroy(s);
  return v;
}

TEST_F(SkinBuild, PaintsTheDarkPalette) {
  // The first page the user sees.
  static_cast<CTabLayoutUI*>(Find(L"ModuleInfo_tool")->GetInterface(DUI_CTR_TABLAYOUT))->SelectItem(9, false);
  static_cast<COptionUI*>(Find(L"opt_ModuleInfo")->GetInterface(DUI_CTR_OPTION))->Selected(true, false);
  static_cast<COptionUI*>(Find(L"opt_ModuleInfo_OTA")->GetInterface(DUI_CTR_OPTION))->Selected(true, false);
  Drain();
  const std::string png = testing_support::ShotPath(SKIN_SHOT_DIR, "skin_main_window");
  ASSERT_TRUE(win32::display::WritePng(hwnd_, png));

  auto inside = [](const RECT& r, int dx, int dy) { return POINT{r.left + dx, r.top + dy}; };
  struct Probe {
    const char* what;
    POINT at;
    uint32_t colour;
  };
  RECT panel = PosOf(L"0_1_Connect_Panel_CO");
  RECT page = PosOf(L"ModuleInfo_OTA");
  RECT menu = PosOf(L"LeftTable_ModuleInfo_Menu");
  const Probe probes[] = {
      {"connection panel", inside(panel, Width(panel) - 4, 4), 0x2a2a2a},
      {"page background", inside(page, Width(page) - 8, Height(page) - 8), 0x202020},
      {"menu background", inside(menu, 8, Height(menu) - 8), 0x2a2a2a},
      {"selected page option's accent bar", inside(PosOf(L"opt_ModuleInfo_OTA"), 1, 15), 0x00A2E8},
  };
  for (const Probe& p : probes)
    EXPECT_EQ(PixelAt(png, p.at.x, p.at.y), p.colour) << p.what << " at " << p.at.x << "," << p.at.y;
}

std::string Show(const RECT& r) {
  return "(" + std::to_string(r.left) + "," + std::to_string(r.top) + ")-(" + std::to_string(r.right) + "," +
         std::to_string(r.bottom) + ")";
}

// Whether a container scrolls its children vertically.
bool ScrollsDown(CControlUI* c) {
  auto* box = c ? static_cast<CContainerUI*>(c->GetInterface(DUI_CTR_CONTAINER)) : nullptr;
  return box && box->GetVerticalScrollBar() && box->GetScrollRange().cy > 0;
}

// Every shown control lies inside its parent: sideways always (nothing
// scrolls sideways), downwards unless the parent scrolls down. A control that
// sticks out is cut off where its parent ends.
void ExpectInsideParents(CControlUI* c, const std::string& where, int& checked) {
  auto* box = static_cast<CContainerUI*>(c->GetInterface(DUI_CTR_CONTAINER));
  if (!box) return;
  const RECT outer = c->GetPos();
  for (int i = 0; i < box->GetCount(); ++i) {
    CControlUI* child = box->GetItemAt(i);
    if (!child->IsVisible() || child->IsFloat()) continue;
    const RECT r = child->GetPos();
    if (r.right <= r.left || r.bottom <= r.top) continue;
    ++checked;
    const std::string name = Narrow(child->GetName()) + " <" + Narrow(child->GetClass()) + "> in " +
                             Narrow(c->GetName()) + " " + Show(outer);
    EXPECT_GE(r.left, outer.left) << where << ": " << name << " at " << Show(r);
    EXPECT_LE(r.right, outer.right) << where << ": " << name << " at " << Show(r);
    if (!ScrollsDown(c)) {
      EXPECT_GE(r.top, outer.top) << where << ": " << name << " at " << Show(r);
      EXPECT_LE(r.bottom, outer.bottom) << where << ": " << name << " at " << Show(r);
    }
    ExpectInsideParents(child, where, checked);
  }
}

// Every page, at the minimum size, the window's own size, a common laptop
// screen and a maximised window, fits the window: the main container fills
// it below the caption (no band), and nothing is cut off at the right, at
// the bottom of a group or beyond the window.
TEST_F(SkinBuild, EveryPageFitsTheWindowAtEverySizeFromTheMinimumUp) {
  const SIZE sizes[] = {{1300, 700}, {1366, 768}, {1620, 950}, {1920, 1080}};
  const wchar_t* subTabs[] = {L"ModuleInfo_tool", L"GNSS_tool", L"FwSwitch_tool"};
  auto* mainPage = static_cast<CTabLayoutUI*>(Find(L"main_page")->GetInterface(DUI_CTR_TABLAYOUT));
  ASSERT_NE(mainPage, nullptr);
  int checked = 0;
  for (const SIZE& size : sizes) {
    SetWindowPos(hwnd_, nullptr, 0, 0, size.cx, size.cy, SWP_NOZORDER | SWP_NOMOVE);
    for (int t = 0; t < 3; ++t) {
      mainPage->SelectItem(t, false);
      auto* sub = static_cast<CTabLayoutUI*>(Find(subTabs[t])->GetInterface(DUI_CTR_TABLAYOUT));
      ASSERT_NE(sub, nullptr);
      for (int i = 0; i < sub->GetCount(); ++i) {
        sub->SelectItem(i, false);
        Drain();
        const std::string where = std::to_string(size.cx) + "x" + std::to_string(size.cy) + " " +
                                  Narrow(sub->GetItemAt(i)->GetName());
        const RECT main = PosOf(L"0_1_Main_CO");
        EXPECT_EQ(main.right, size.cx) << where << ": main container " << Show(main);
        EXPECT_EQ(main.bottom, size.cy) << where << ": main container " << Show(main);
        ExpectInsideParents(root_, where, checked);
        // The network page, the fullest one, is kept at the smallest size.
        if (size.cx == 1300 && sub->GetItemAt(i)->GetName() == L"ModuleInfo_RAT") {
          EXPECT_TRUE(win32::display::WritePng(hwnd_, testing_support::ShotPath(SKIN_SHOT_DIR, "skin_minimum_window")));
        }
      }
    }
  }
  EXPECT_GT(checked, 1000);
}

}  // namespace
