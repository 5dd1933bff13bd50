// The page's carrier modes: the query round with its table and list, and the
// set and cancel actions of the mode controls.
#include "app/AppLog.h"
#include "controls/CCst_ComboUI.h"
#include "controls/QV_Collocation_List.h"
#include "duilib/UIlib.h"
#include "fwswitch/CFwSwitchMain.h"
#include "fwswitch/FlashPaths.h"

using DuiLib::CControlUI;

namespace {

void Log(int level, const CStringW& text) { CAppLog::GetInstance()->WriteW(level, text.GetString()); }

// The set/cancel index of a combo text, 0 for none.
int SetIndexOf(const CStringW& text) {
  if (text == L"Locked") return 1;
  if (text == L"Manual") return 2;
  if (text == L"Auto") return 3;
  if (text == L"Factory default") return 4;
  return 0;
}

}  // namespace

// Returns a copy so that the lock need not outlive the call. An index without an answer yet gives
// empty texts, which are neither "enable" nor "disable".
CarrierModeInfo CFwSwitchMain::CarrierMode(int index) const {
  std::lock_guard<std::mutex> guard(m_pageLock);
  const auto it = m_mapCarrierModes.find(index);
  return it == m_mapCarrierModes.end() ? CarrierModeInfo{} : it->second;
}

// One step of the query round: store the answer, then send the next query, 101 through 104, and
// fill the list after the last. A failed reply is stored as "disable" with id "-1" and the round
// goes on, so one bad answer does not keep the list from appearing.
void CFwSwitchMain::GetMode_Response(int index, const CStringW& reply) {
  CStringW line;
  line.Format(L"[GetMode_Response] Enter. controlIndex[%d]", index);
  Log(3, line);
  int mode = 0, status = 0, carrierId = 0;
  if (CFwSwitchServiceFunction::ParseCarrierMode(reply, mode, status, carrierId)) {
    CStringW idText, statusText = status != 0 ? L"enable" : L"disable";
    idText.Format(L"%d", carrierId);
    // The first enabled mode of a round becomes the current one. If 102 and 104 both report
    // enabled, 102 sets the flag and 104 finds it set. A disabled mode never reaches the exchange,
    // so it cannot use up the flag.
    if (status != 0 && !g_bCurrentModeFound.exchange(true)) m_nCurrentMode.store(index);
    line.Format(L"ParseCarrierMode succeed! index[%d] - modeStatus is [%s], carrierID is [%s]", index,
                statusText.GetString(), idText.GetString());
    ShowLine(3, line);
    SetCarrierModeInfo(index, statusText, idText);
  } else {
    line.Format(L"ParseCarrierMode failed! index[%d]", index);
    ShowLine(1, line);
    SetCarrierModeInfo(index, L"disable", L"-1");
  }
  if (index > 103) updateCarrierModeList();
  else CFwSwitchServiceFunction::SendCarrierModeCommand(index + 1, 0, 0);
  Log(3, L"[GetMode_Response] Leave");
}

// Takes m_pageLock itself, so it must not be called with that lock held: std::mutex is not
// recursive.
void CFwSwitchMain::SetCarrierModeInfo(int index, const CStringW& status, const CStringW& carrierId) {
  std::lock_guard<std::mutex> guard(m_pageLock);
  CStringW line;
  line.Format(L"[SetCarrierModeInfo] Enter. controlIndex[%d], status[%s], carrierID[%s]", index, status.GetString(),
              carrierId.GetString());
  Log(3, line);
  // Under Auto the reply brings no carrier id, so the parsed 0 is replaced by a dash.
  const CStringW stored = index == 103 ? CStringW(L"--") : carrierId;
  auto it = m_mapCarrierModes.find(index);
  if (it == m_mapCarrierModes.end()) {
    m_mapCarrierModes.emplace(index, CarrierModeInfo{CarrierModeName(index), status, stored});
  } else {
    it->second.status = status;
    it->second.carrierId = stored;
  }
  Log(3, L"[SetCarrierModeInfo] Leave.");
}

void CFwSwitchMain::updateCarrierModeList() {
  // Shared ownership keeps the rows alive for the UI task, which may run on another thread. The
  // rows are built under the lock, but the log line and the list update come after its release.
  auto table = std::make_shared<QV_CollocationTable>();
  {
    std::lock_guard<std::mutex> guard(m_pageLock);
    int n = 0;
    for (const auto& [key, info] : m_mapCarrierModes) {
      // Keeps one row free for "Current Mode", which is appended last.
      if (n >= QV_CollocationTable::kRows - 1) break;
      table->rows[n++] = {1, info.name, info.status, info.carrierId};
    }
    QV_CollocationRow current{1, L"Current Mode", CStringW(), CStringW()};
    // Before any mode was found the key is -1, which has no entry, and the row is shown with its
    // last two columns blank.
    const auto it = m_mapCarrierModes.find(m_nCurrentMode.load());
    if (it != m_mapCarrierModes.end()) {
      current.second = it->second.name;
      current.third = it->second.carrierId;
    }
    table->rows[n++] = current;
    table->filled = n;
  }
  ShowLine(3, L"updateCarrierModeList");
  RunOnUi([this, table] {
    if (CControlUI* c = FindControl(L"3_1_CarrierMode_List"))
      if (auto* list = static_cast<QV_Collocation_List*>(c->GetInterface(L"QV_Collocation_List"))) list->SetRows(*table);
  });
}

// set is 1 to set and 0 to cancel. The outcome arrives later in SetMode_Response; nothing in the
// table changes here.
void CFwSwitchMain::SetMode(int set) {
  const int index = SetIndexOf(ComboText());
  if (index == 0) {
    ShowBox(L"Please select a mode.");
    return;
  }
  CControlUI* edit = FindControl(L"3_1_Set_Mode_edit");
  const int carrierId = fwswitch::LeadingNumber(edit ? CStringW(edit->GetText().GetData()) : CStringW());
  // Only setting needs a number, and Auto (3) takes none. An empty or non-numeric field reads as 0
  // and is refused along with negative numbers.
  if (set == 1 && index != 3 && carrierId < 1) {
    ShowBox(L"Please enter the number.");
    return;
  }
  CStringW line;
  line.Format(L"SetMode index[%d]", index);
  ShowLine(1, line);
  CFwSwitchServiceFunction::SendCarrierModeCommand(index, set, carrierId);
  if (m_pChoiceTypeCombo) {
    // Drops the selection after sending, so the next action needs a fresh choice.
    if (auto* combo = static_cast<CCst_ComboUI*>(m_pChoiceTypeCombo->GetInterface(L"CCst_ComboUI"))) combo->SelectItemQuiet(-1);
    m_pChoiceTypeCombo->Invalidate();
  }
}

// An accepted change starts a new query round at 101, so the table shows what the module reports
// and not what was asked for. The found flag has to be cleared before that query, or the old
// current mode would stay.
void CFwSwitchMain::SetMode_Response(const CStringW& reply) {
  Log(3, L"[SetMode_Response] Enter. responseData[" + reply + L"]");
  int mode = 0, status = 0, carrierId = 0;
  if (CFwSwitchServiceFunction::ParseCarrierMode(reply, mode, status, carrierId)) {
    ShowLine(3, L"Set Modesucceed!");
    g_bCurrentModeFound.store(false);
    CFwSwitchServiceFunction::SendCarrierModeCommand(101, 0, 0);
  } else {
    ShowLine(1, L"set carrier mode fail! ParseCarrierMode error.");
  }
  Log(3, L"[SetMode_Response] Leave");
}

// Enables all four controls first and then takes away what the chosen mode does not offer, so
// nothing remains disabled from the previous choice.
void CFwSwitchMain::OnChoiceTypeSelect() {
  for (const wchar_t* name : {L"3_1_Set_Mode_edit", L"3_1_Set_Mode_button", L"3_1_Cancel_Mode_button",
                              L"3_1_Switch_Mode_button"})
    EnableNamed(name, true);
  const CStringW text = ComboText();
  // Also covers "Locked", which has no branch of its own below.
  int key = 101;
  if (text == L"Manual") {
    key = 102;
  } else if (text == L"Auto") {
    key = 103;
    EnableNamed(L"3_1_Set_Mode_edit", false);
    EnableNamed(L"3_1_Switch_Mode_button", false);
  } else if (text == L"Factory default") {
    key = 104;
    EnableNamed(L"3_1_Cancel_Mode_button", false);
  }
  // A mode known to be disabled can be neither cancelled nor switched. While its query is
  // unanswered the status is empty, and the buttons stay as the branches above left them.
  if (CarrierMode(key).status == L"disable") {
    EnableNamed(L"3_1_Cancel_Mode_button", false);
    EnableNamed(L"3_1_Switch_Mode_button", false);
  }
}
