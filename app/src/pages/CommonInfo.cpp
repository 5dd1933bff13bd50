/*
 * Fills a strip of device information from AT replies. Init binds the slots to their controls,
 * then QueryAll queues requests whose command index is the number of the slot to fill.
 * OnATResponse uses that index to choose how to parse the reply and where to store the text, and
 * two timers repeat the queries. The slots are shared between these paths, so m_slotLock is held
 * wherever they are read or written.
 */
#include "orvessa/CommonInfo.h"

#include <cwchar>

#include "app/ComThread_Process.h"
#include "app/TextTools.h"
#include "duilib/UIlib.h"

namespace {

// The strip's controls by slot; slot 20 has none.
constexpr const wchar_t* kSlotControls[CCommonInfo::kSlotCount] = {
    L"4_1_Manufacturer_RHED", L"4_1_Model_ID_RHED", L"4_1_IOT_State_RHED",  L"4_1_Service_Mode_RHED",
    L"4_1_Device_Mode_RHED",  L"4_1_FW_RHED",       L"4_1_HW_RHED",         L"4_1_CFUN_RHED",
    L"4_1_IMEI_RHED",         L"4_1_SN_RHED",       L"4_1_FW_PKG_VER_RHED", L"4_1_ICCID1_RHED",
    L"4_1_IMSI_RHED",         L"4_1_Debug_State_RHED", L"4_1_Signal",       L"4_1_SignalValue",
    L"4_1_MobileOP",          L"4_1_ConnectType",   L"4_1_PhoneNUM",        L"4_1_Device_Mode_RHED",
    nullptr,                  L"4_1_DEV_OTA_RHED"};
// The one slot bound to a bar and a number instead of a text; StoreText refuses it for that
// reason.
constexpr int kSignalSlot = 14;
// Its reply sets g_bExtSarFirmware and is not displayed, hence the null control in the table.
constexpr int kVariantSlot = 20;

// The configuration-element versions of the extended-SAR firmware.
constexpr const wchar_t* kExtSarCodes[] = {L"5003", L"5005", L"5045", L"5046", L"5048", L"5049", L"5050", L"5051"};

CStringW IotServiceText(int value) {
  switch (value) {
    case 1:
      return L"Enable";
    case 0:
      return L"Disable";
    default:
      return CStringW();
  }
}

CStringW ServiceModeText(int value) {
  switch (value) {
    case 0:
      return L"Factory";
    case 1:
      return L"Default";
    case 2:
      return L"IOT_Service";
    default:
      return CStringW();
  }
}

// The C library's reading of a decimal number: leading blanks skipped, 0 when
// no digits follow.
int ReadInt(const CStringW& text) { return static_cast<int>(std::wcstol(text.GetString(), nullptr, 10)); }

}  // namespace

CCommonInfo* CCommonInfo::GetInstance() {
  // Lives until the process ends: the result pumps may still route to it.
  static CCommonInfo* const instance = new CCommonInfo();
  return instance;
}

// The flag starts at 0 here, and ApplyFirmwareVariant only ever raises it to 1: an unknown code
// leaves it as it was.
CCommonInfo::CCommonInfo() : CPageObject(401, L"Common_Info_Co") { g_bExtSarFirmware.store(0); }

void CCommonInfo::Init(DuiLib::CPaintManagerUI* pm) {
  BindToSkin(pm);
  {
    std::lock_guard<std::mutex> guard(m_slotLock);
    for (int i = 0; i < kSlotCount; ++i) {
      DuiLib::CControlUI* control = FindControl(kSlotControls[i]);
      if (i == kSignalSlot)
        m_slots[i].Bind(&PageSlotSetBarValue, control, PageDataSlot::kNumberA);
      else
        m_slots[i].Bind(&PageSlotSetText, control, PageDataSlot::kText);
    }
  }
  // Called after the guard's block has ended, since QueryAll hands the same non-recursive mutex to
  // SendSlotsCopy. The slots are bound by then, so a quick reply finds its control.
  QueryAll();
  DuiLib::CPaintManagerUI* const manager = PaintManager();
  if (manager && Container()) {
    manager->SetTimer(Container(), kFullQueryTimer, kFullQueryPeriod);
    manager->SetTimer(Container(), kDeviceModeTimer, kDeviceModePeriod);
  }
}

void CCommonInfo::Notify(DuiLib::TNotifyUI& msg) {
  DuiLib::CPaintManagerUI* const manager = PaintManager();
  DuiLib::CControlUI* const container = Container();
  if (msg.sType != DUI_MSGTYPE_TIMER || !manager || !container) return;
  if (msg.wParam == kFullQueryTimer) {
    // Stopping the timer and setting it again afterwards starts a full period once the queries are
    // queued.
    manager->KillTimer(container, kFullQueryTimer);
    QueryAll();
    manager->SetTimer(container, kFullQueryTimer, kFullQueryPeriod);
  } else if (msg.wParam == kDeviceModeTimer) {
    manager->KillTimer(container, kDeviceModeTimer);
    // Answered over MBIM with the device mode; dropped on a COM connection.
    PushRequest(19, L"####");
    manager->SetTimer(container, kDeviceModeTimer, kDeviceModePeriod);
  }
}

void CCommonInfo::Show_On_UI(void* payload) { FireAndFree(static_cast<PageDataSlots22*>(payload)); }

void CCommonInfo::GetATResponseStruct(void* payload) {
  if (payload) CopySlotsAndClearPending(m_slotLock, m_slots, *static_cast<PageDataSlots22*>(payload));
}

void CCommonInfo::PostPageShow() { SendSlotsCopy(m_slotLock, m_slots, true); }

void CCommonInfo::QueryAll() {
  // What is still pending reaches the screen before the new queries go out.
  SendSlotsCopy(m_slotLock, m_slots, false);

  // Each index is both a slot number and a case in OnATResponse: the reply to {3, AT+GTDEVMODE?}
  // comes back with index 3, passes through ServiceModeText and lands in slot 3. Changing a number
  // here means changing the case and the control table with it.
  static const struct {
    int index;
    const wchar_t* command;
  } kQueries[] = {{0, L"AT+CGMI?"}, {1, L"AT+CGMM?"},       {5, L"AT+CGMR?"},          {6, L"ATI9"},
                  {8, L"AT+CGSN?"}, {9, L"AT+CFSN?"},       {3, L"AT+GTDEVMODE?"},     {2, L"AT+GTPCIOTEN?"},
                  {20, L"AT+GTCFGELEMVER?"}, {21, L"AT+GTCUSTDATAVER?"}};
  for (const auto& q : kQueries) PushRequest(q.index, q.command);
}

void CCommonInfo::PushRequest(int cmdIndex, const CStringW& command) {
  CAtRequestItem item;
  item.m_nPageId = m_nPageId;
  item.m_nCmdIndex = cmdIndex;
  item.m_strCommand = command;
  ComThread_Process::GetInstance()->MainAtQueue().Push(item, 0);
}

// Returns a copy made under the lock, so the caller holds no reference into a slot that a reply
// may overwrite. A slot out of range gives an empty text.
CStringW CCommonInfo::SlotText(int slot) {
  if (slot < 0 || slot >= kSlotCount) return CStringW();
  std::lock_guard<std::mutex> guard(m_slotLock);
  return m_slots[slot].m_strText;
}

void CCommonInfo::StoreText(int slot, const CStringW& text) {
  // The index comes from the reply item, and the ERROR path passes it on before the switch has
  // sorted it, so the range is checked here.
  if (slot < 0 || slot >= kSlotCount || slot == kSignalSlot) return;
  std::lock_guard<std::mutex> guard(m_slotLock);
  m_slots[slot].SetValue(&text, true);
}

void CCommonInfo::ApplyFirmwareVariant(const CStringW& firstLine) {
  // The line keeps the blank after the reply's colon: the code starts at its
  // third character and runs to the first ".".
  const int dot = firstLine.Find(L'.');
  // With the dot at index 6, Mid(2, 4) takes characters 2 to 5, as in "5003". Without a dot the
  // code is empty and matches no entry.
  const CStringW code = dot < 0 ? CStringW() : firstLine.Mid(2, dot - 2);
  for (const wchar_t* c : kExtSarCodes) {
    if (code == c) {
      g_bExtSarFirmware.store(1);
      return;
    }
  }
}

void CCommonInfo::OnATResponse(CAtRequestItem item) {
  CTextTools* tools = CTextTools::GetInstance();
  CStringArray codes, lines, commas, quoted;
  tools->ParseAtReply(tools->WideToAnsi(item.m_strResponse), codes, lines, commas, quoted);

  const int index = item.m_nCmdIndex;
  // The error word takes the place of the value in the slot, and the return keeps the cases below
  // from parsing a reply that has none.
  if (codes.GetSize() > 0 && codes[0].CompareNoCase(L"ERROR") == 0) {
    StoreText(index, codes[0]);
    return;
  }
  switch (index) {
    case 0:
    case 1:
    case 5:
    case 8:
    case 9:
    case 21:
      // These replies carry their value in quotes, and the first quoted piece is taken.
      StoreText(index, tools->GetItemOrNull(quoted, 0));
      break;
    case 2:
      StoreText(index, IotServiceText(ReadInt(tools->GetItemOrNull(lines, 0))));
      break;
    case 3:
      // Only the first comma-separated field counts; it is trimmed and turned into a word, and a
      // reply without fields empties the slot.
      StoreText(index, commas.GetSize() > 0 ? ServiceModeText(ReadInt(CStringW(commas[0]).Trim())) : CStringW());
      break;
    case 6:
      if (lines.GetSize() >= 2) {
        // The hardware text is the last line but one, so at least two lines are needed; with
        // three, lines[1] is used. A shorter reply leaves the slot unchanged.
        CStringW hardware = lines[lines.GetSize() - 2];
        hardware.Remove(L'"');
        StoreText(index, hardware);
      }
      break;
    case 19:
      // Stored as received, without using the parsed lists.
      StoreText(index, item.m_strResponse);
      break;
    case kVariantSlot:
      ApplyFirmwareVariant(tools->GetItemOrNull(lines, 0));
      break;
    default:
      break;
  }
}
