// Test helpers for the workbench's controls: a skin text built through the
// workbench's own control factory into a paint manager without a window,
// laid out at a chosen size, with mouse and key messages and a notification
// recorder.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "duilib/UIlib.h"
#include "orvessa/ControlFactory.h"
#include "platform/duilib/skin_dir.h"
#include "win32/input.h"
#include "win32/text.h"
#include "win32/window_messages.h"

namespace controls_test {

struct FactoryCallback : DuiLib::IDialogBuilderCallback {
  DuiLib::CControlUI* CreateControl(LPCTSTR pstrClass) override { return CreateWorkbenchControl(pstrClass); }
};

struct Recorder : DuiLib::INotifyUI {
  struct Seen {
    std::wstring type;
    std::wstring sender;
    WPARAM wParam;
    LPARAM lParam;
  };
  std::vector<Seen> seen;
  void Notify(DuiLib::TNotifyUI& msg) override {
    seen.push_back({msg.sType.str(), msg.pSender ? msg.pSender->GetName().str() : L"", msg.wParam, msg.lParam});
  }
  int Count(const std::wstring& type) const {
    int n = 0;
    for (const auto& s : seen) n += s.type == type;
    return n;
  }
};

class ControlsTest : public ::testing::Test {
 protected:
  // Builds `xml` (a whole skin text) at `w` x `h`.
  DuiLib::CControlUI* Build(const std::string& xml, int w = 400, int h = 300) {
    DuiLib::CDialogBuilder builder;
    root_ = builder.Create(win32::Utf8ToWide(xml).c_str(), nullptr, &factory_, &pm);
    if (!root_) return nullptr;
    pm.AttachDialog(root_);
    pm.AddNotifier(&recorder);
    pm.SetInitSize(w, h);
    pm.UpdateLayout();
    return root_;
  }
  template <class T = DuiLib::CControlUI>
  T* Find(const wchar_t* name) {
    return dynamic_cast<T*>(pm.FindControl(name));
  }
  void Layout() { pm.UpdateLayout(); }
  void Mouse(UINT msg, int x, int y, WPARAM keys = 0) {
    LRESULT l;
    pm.MessageHandler(msg, keys, MAKELPARAM(x, y), l);
  }
  void Click(DuiLib::CControlUI* c) {
    const RECT r = c->GetPos();
    const int x = (r.left + r.right) / 2, y = (r.top + r.bottom) / 2;
    Mouse(WM_MOUSEMOVE, x, y);
    Mouse(WM_LBUTTONDOWN, x, y, MK_LBUTTON);
    Mouse(WM_LBUTTONUP, x, y);
  }
  // An event handed straight to a control, as the kit hands it.
  static void Send(DuiLib::CControlUI* c, int type, POINT pt = {0, 0}, WPARAM wParam = 0, TCHAR key = 0) {
    DuiLib::TEventUI ev{};
    ev.Type = type;
    ev.pSender = c;
    ev.ptMouse = pt;
    ev.wParam = wParam;
    ev.chKey = key;
    c->Event(ev);
  }

  duilib_test::SkinDir skin;
  DuiLib::CPaintManagerUI pm;
  Recorder recorder;
  FactoryCallback factory_;
  DuiLib::CControlUI* root_ = nullptr;
};

}  // namespace controls_test
