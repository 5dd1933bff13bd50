// The over-the-air RF page on a skin of its own without a window: real
// combos, buttons, edits and the power-table list, the page's notifications
// handed to it as the switchboard does, the boxes the pump raises recorded,
// replies fed as the result pump feeds them and the requests taken straight
// from the engine's main AT queue.
#pragma once

#include <gtest/gtest.h>

#include <stdlib.h>

#include <chrono>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "app/ComThread_Process.h"
#include "duilib/UIlib.h"
#include "module_info/ota/moduleInfoOTA.h"
#include "orvessa/ControlFactory.h"
#include "support/host_root.h"
#include "win32/message_box.h"
#include "win32/text.h"

namespace ota_test {

// Builds the page's controls from this inline skin and lets a test stand in for both the user and
// the module. Click and Select raise notifications that PageSink passes to the page; the requests
// this queues are read with Taken, and Answer or Feed returns the replies. The page and the engine
// are singletons that outlive each test, so SetUp binds them to a fresh paint manager and TearDown
// unbinds them. Requests, sink boxes and journal boxes are each handed out once. The control names
// must match those the page looks up, since Find works by name.
inline const char* const kSkin = R"(<?xml version="1.0" encoding="UTF-8"?>
<Window size="1200,900"><VerticalLayout name="Common_Info_Co">
<CCst_ComboUI name="1_10_PCC_SCC_Write_CB"><ListLabelElement text="PCC" /><ListLabelElement text="SCC 1" /><ListLabelElement text="SCC 2" /></CCst_ComboUI>
<CCst_ComboUI name="1_10_RX_0_Write_CB"><ListLabelElement text="OFF" /><ListLabelElement text="ON" /></CCst_ComboUI>
<CCst_ComboUI name="1_10_RX_1_Write_CB"><ListLabelElement text="OFF" /><ListLabelElement text="ON" /></CCst_ComboUI>
<CCst_ComboUI name="1_10_RX_2_Write_CB"><ListLabelElement text="OFF" /><ListLabelElement text="ON" /></CCst_ComboUI>
<CCst_ComboUI name="1_10_RX_3_Write_CB"><ListLabelElement text="OFF" /><ListLabelElement text="ON" /></CCst_ComboUI>
<Cst_Button name="1_10_RX_Set_BT" /><Cst_Button name="1_10_RX_Refresh_BT" />
<Cst_Label name="1_10_PCC_SCC_Read_LB" /><Cst_Label name="1_10_RX_0_Read_LB" /><Cst_Label name="1_10_RX_1_Read_LB" />
<Cst_Label name="1_10_RX_2_Read_LB" /><Cst_Label name="1_10_RX_3_Read_LB" />
<CCst_ComboUI name="1_10_RAT_CB"><ListLabelElement text="UMTS" /><ListLabelElement text="LTE" /><ListLabelElement text="NR-RAN" /></CCst_ComboUI>
<CCst_ComboUI name="1_10_ANT_Mode_CB"><ListLabelElement text="Main Only" /><ListLabelElement text="Aux Only" /><ListLabelElement text="MIMO Main Only" /><ListLabelElement text="MIMO Aux Only" /><ListLabelElement text="ALL ANT" /></CCst_ComboUI>
<Cst_Button name="1_10_ANT_Set_BT" /><Cst_Button name="1_10_ANT_Read_BT" />
<Cst_Label name="1_10_RAT_Read_LB" /><Cst_Label name="1_10_ANT_Mode_Read_LB" />
<Cst_Button name="1_10_read_tx_power_button" /><Cst_Button name="1_10_set_all_tx_power_to_module_button" />
<Cst_Button name="1_10_Reset_all_tx_power_to_module_button" />
<QV_EditList_EX name="1_10_TxPower_EditList_read" />
<CCst_ComboUI name="1_10_ForceTxPower_RAT_CB"><ListLabelElement text="UMTS" /><ListLabelElement text="LTE" /><ListLabelElement text="NR-RAN" /></CCst_ComboUI>
<CCst_ComboUI name="1_10_ForceTxPower_Band_CB" /><Cst_Label name="1_10_ForceTxPower_Channel_LB" />
<CCst_ComboUI name="1_10_ForceTxPower_Channel_CB" /><Edit name="1_10_ForceTxPower_Channel_ED" />
<CCst_ComboUI name="1_10_ForceTxPower_ANT_CB" /><Edit name="1_10_ForceTxPower_Power_ED" />
<Cst_Button name="1_10_ForceTxPower_Refresh_BT" /><Cst_Button name="1_10_ForceTxPower_Set_BT" />
<Cst_Button name="1_10_ForceTxPower_Switch_BT" /><Cst_Button name="1_10_ForceTxPower_OFF_BT" />
<Cst_Label name="1_10_1stRB_RAT_LB" /><CCst_ComboUI name="1_10_1stRB_RAT_CB" />
<Cst_Label name="1_10_RB_RAT_LB" /><CCst_ComboUI name="1_10_RB_RAT_CB" />
<Cst_Label name="1_10_RB_BW_LB" /><CCst_ComboUI name="1_10_RB_BW_CB" />
<Cst_Label name="1_10_MCS_RAT_LB" /><CCst_ComboUI name="1_10_MCS_RAT_CB" />
<Cst_Label name="1_10_SCS_ANT_LB" /><CCst_ComboUI name="1_10_SCS_ANT_CB" />
</VerticalLayout></Window>)";

// The dialog builder asks this callback for tags that DuiLib doesn't know itself, such as
// CCst_ComboUI or QV_EditList_EX; without it those controls would be missing from the tree.
struct Factory : DuiLib::IDialogBuilderCallback {
  DuiLib::CControlUI* CreateControl(LPCTSTR tag) override { return CreateWorkbenchControl(tag); }
};

// Hands the page its notifications and records (and frees) the boxes the
// result pump raises.
struct PageSink : DuiLib::INotifyUI {
  // Boxes can be raised on another thread, for example when a watchdog ends a run, while the test
  // calls Take.
  std::mutex lock;
  std::vector<std::wstring> boxes;
  void Notify(DuiLib::TNotifyUI& msg) override {
    if (msg.sType == L"Modal_Mes_Box_T") {
      // The sender passes a heap string in wParam and gives up ownership, so it is deleted here,
      // whether or not it is recorded.
      auto* text = reinterpret_cast<CStringW*>(msg.wParam);
      std::lock_guard<std::mutex> guard(lock);
      if (text) boxes.push_back(text->str());
      delete text;
      return;
    }
    if (msg.sType == L"pageshow") {
      moduleInfoOTA::GetInstance()->Show_On_UI(reinterpret_cast<void*>(msg.lParam));
      return;
    }
    moduleInfoOTA::GetInstance()->Notify(msg);
  }
  // Swapping under the lock empties the record in one step, so a box that arrives meanwhile is
  // kept for the next call and none is reported twice.
  std::vector<std::wstring> Take() {
    std::lock_guard<std::mutex> guard(lock);
    std::vector<std::wstring> out;
    out.swap(boxes);
    return out;
  }
};

// A reply as the module frames it: the information lines, then the result.
inline std::string Lines(std::initializer_list<const char*> lines, const char* result = "OK") {
  // Lines({"2f"}) gives "\r\n2f\r\n\r\nOK\r\n"; an empty list leaves just the framed result.
  std::string text;
  for (const char* l : lines) text += std::string("\r\n") + l + "\r\n";
  return text + "\r\n" + result + "\r\n";
}

class OtaPageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("KT590_DISPLAY", "headless", 1);
    DuiLib::CDialogBuilder builder;
    root_ = builder.Create(win32::Utf8ToWide(kSkin).c_str(), nullptr, &factory_, &pm);
    // A fatal failure here makes gtest skip the test body, so the tests can rely on a built tree.
    ASSERT_NE(root_, nullptr);
    pm.AttachDialog(root_);
    // The sink is attached before Init, so notifications sent from then on find their way to the
    // page.
    pm.AddNotifier(&sink);
    moduleInfoOTA::GetInstance()->Init(&pm);
    // The queue belongs to the engine, not to the test: leftovers of Init or of an earlier test
    // would show up in the first Taken.
    Queue().Clear();
  }
  void TearDown() override {
    moduleInfoOTA::SetChainBoundMs(moduleInfoOTA::kDefaultChainBoundMs);
    Queue().Clear();
    // The paint manager dies with the fixture while the page lives on, so the page must let go of
    // it here.
    moduleInfoOTA::GetInstance()->Init(nullptr);
  }

  static CAtRequestQueue& Queue() { return ComThread_Process::GetInstance()->MainAtQueue(); }
  static moduleInfoOTA& Page() { return *moduleInfoOTA::GetInstance(); }

  template <class T = DuiLib::CControlUI>
  T* Find(const wchar_t* name) {
    // Gives null both for an unknown name and for a control of another type. Most helpers use the
    // result directly, so names and types have to agree with the skin.
    return dynamic_cast<T*>(pm.FindControl(name));
  }
  // The last argument makes the notification synchronous: the page has handled the click when this
  // returns.
  void Click(const wchar_t* name) { pm.SendNotify(Find(name), DUI_MSGTYPE_CLICK, 0, 0, false); }
  // Whether the control is enabled once the page's payloads have come (a
  // watchdog sends its payload just after it has ended the chain).
  bool EnabledSoon(const wchar_t* name) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    for (;;) {
      // Draining belongs inside the loop: the payload that enables the control takes effect only
      // when this thread delivers it.
      pm.DrainAsyncNotify();
      if (Find(name)->IsEnabled()) return true;
      if (std::chrono::steady_clock::now() > until) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }
  void Select(const wchar_t* combo, int index) { Find<DuiLib::CComboUI>(combo)->SelectItem(index, false); }
  void SelectText(const wchar_t* combo, const wchar_t* text) {
    auto* c = Find<DuiLib::CComboUI>(combo);
    // Takes the first item with this text. The selection runs the page's handlers before
    // returning, which may refill other combos. An unknown text is a non-fatal failure, so the
    // test goes on.
    for (int i = 0; i < c->GetCount(); ++i)
      if (c->GetItemAt(i)->GetText().str() == text) return (void)c->SelectItem(i, false);
    ADD_FAILURE() << "no item " << win32::WideToUtf8(text);
  }
  std::vector<std::wstring> Items(const wchar_t* combo) {
    std::vector<std::wstring> out;
    auto* c = Find<DuiLib::CComboUI>(combo);
    for (int i = 0; c && i < c->GetCount(); ++i) out.push_back(c->GetItemAt(i)->GetText().str());
    return out;
  }
  void SetText(const wchar_t* name, const wchar_t* text) { Find(name)->SetText(text); }

  // Everything queued since the last call.
  std::vector<CAtRequestItem> Taken() {
    std::vector<CAtRequestItem> out;
    CAtRequestItem item;
    while (Queue().PopFront(item)) out.push_back(item);
    return out;
  }
  // The commands alone, without their line ends.
  static std::vector<std::wstring> Commands(const std::vector<CAtRequestItem>& items) {
    std::vector<std::wstring> out;
    for (const auto& i : items) {
      // Strips every trailing line end, so "AT+CFUN=0\r\n" compares as "AT+CFUN=0".
      std::wstring c = i.m_strCommand.str();
      while (c.size() >= 2 && c.compare(c.size() - 2, 2, L"\r\n") == 0) c.resize(c.size() - 2);
      out.push_back(c);
    }
    return out;
  }
  std::vector<std::wstring> TakenCommands() { return Commands(Taken()); }

  // The reply to a queued item, as the engine hands it back.
  static void Answer(CAtRequestItem item, const std::string& reply) {
    // The item is a copy, so a test can answer the same queued item twice.
    item.m_strResponse = CStringW(win32::Utf8ToWide(reply).c_str());
    Page().OnATResponse(item);
  }
  static void Feed(int index, const std::string& reply, int trailing = 0) {
    CAtRequestItem item;
    // 110 is the page id that every reply made here carries; the command index alone tells the
    // replies apart.
    item.m_nPageId = 110;
    item.m_nCmdIndex = index;
    item.m_nTrailingValue = trailing;
    Answer(item, reply);
  }
  static std::wstring SlotText(int slot) { return Page().SlotCopy(slot).m_strText.str(); }
  // The boxes the UI thread showed (journal), taken once.
  std::vector<std::string> UiBoxes() {
    // The journal is a file that is read again from its start on each call; lines returned earlier
    // are counted off with journalSeen_.
    std::ifstream in(win32::msgbox::JournalPath());
    std::vector<std::string> out;
    std::string line;
    int n = 0;
    while (std::getline(in, line))
      if (n++ >= journalSeen_) {
        // The box text is the second tab-separated field: from "a\ttext\tb" it takes "text".
        // Without a second tab the rest of the line is taken.
        const std::size_t a = line.find('\t');
        const std::size_t b = line.find('\t', a + 1);
        out.push_back(line.substr(a + 1, b - a - 1));
      }
    journalSeen_ = n;
    return out;
  }

  // Declared first and so destroyed last, after the paint manager and the sink.
  testing_support::ScopedHostRoot root;
  DuiLib::CPaintManagerUI pm;
  PageSink sink;
  Factory factory_;
  DuiLib::CControlUI* root_ = nullptr;
  int journalSeen_ = 0;
};

}  // namespace ota_test
