// The eSIM page's own card-command chains: the ICCID read over the page's
// card commands ("Method 2") and the activation and deactivation of a chosen
// profile. One user of the card at a time: while a chain runs, the buttons
// that would start another card user are disabled, the page-entry query
// waits, and a step without a reply within its limit ends the chain. Every
// card answer is judged by its status word (and an enable or disable answer
// by its result byte), not by the "OK" of the AT reply.
#include <thread>

#include "duilib/UIlib.h"
#include "mfc/cwinapp.h"
#include "module_info/CDailyLogWriter.h"
#include "module_info/EsimCardText.h"
#include "module_info/EsimPageControls.h"
#include "module_info/QueueEsimRequest.h"
#include "module_info/WideToAnsiString.h"
#include "module_info/moduleInfoPCIOT_ESIM.h"

using namespace esim_card;
namespace ctl = esim_controls;

namespace {

using Clock = std::chrono::steady_clock;

// SetCardButtons compares these entries by pointer, so the list has to hold the ctl constants
// themselves and not literals with equal text.
const wchar_t* const kCardButtons[] = {
    ctl::kOneKeyActivateButton, ctl::kOneKeyDeactivateButton, ctl::kProfileActivateButton,
    ctl::kProfileDeactivateButton, ctl::kEidButton, ctl::kIccidButton, ctl::kOneKeyButton, ctl::kSwitchToEsim,
    ctl::kGetProfileInfo};

CStringW W(const std::string& s) { return CStringW(s.c_str()); }

std::string Received(const CStringW& reply) {
  CStringW text = reply;
  text.MakeUpper();
  const int at = text.Find(L"\r\n");
  return WideToAnsiString(at < 0 ? text : text.Mid(at + 2));
}

// AT+CSIM counts hex characters, not bytes: 2 for the class byte plus 40 for the rest make 42. The
// 10 before the application identifier is its length, 16 bytes. The class byte carries the
// channel, so the channel must be open first.
CStringW Select(int channel) {
  return W("AT+CSIM=42,\"" + ClassByte(0x00, channel) + "A4040010A0000005591010FFFFFFFF8900000100\"");
}

// A status word 61xx says that xx bytes are waiting, and xx is passed on as the length: 6120 asks
// for 32 bytes. Call this once HasMore has accepted the answer, since substr needs at least two
// characters.
CStringW GetResponse(int channel, const std::string& sw) {
  return W("AT+CSIM=10,\"" + ClassByte(0x00, channel) + "C00000" + sw.substr(2) + "\"");
}

}  // namespace

bool moduleInfoPCIOT_ESIM::CardBusy() const {
  std::lock_guard<std::mutex> lock(m_stateLock);
  return m_cardBusy;
}

void moduleInfoPCIOT_ESIM::SetCardButtons(bool enabled) {
  bool onEuicc = false;
  {
    std::lock_guard<std::mutex> lock(m_stateLock);
    // A stored dual-SIM reply without a 0 counts as being on the eUICC, an empty reply included.
    // The flag is copied first so that the lock is not held during the UI calls.
    onEuicc = m_esimDualSimReply.Find(L'0') < 0;
  }
  for (const wchar_t* name : kCardButtons) {
    // The dual-SIM setting keeps deciding these two.
    if (enabled && name == ctl::kGetProfileInfo) UiSetEnabled(name, onEuicc);
    else if (enabled && name == ctl::kSwitchToEsim) UiSetEnabled(name, !onEuicc);
    else UiSetEnabled(name, enabled);
  }
  // The row buttons are only switched off here; enabling the others does not bring them back.
  if (!enabled)
    for (int row = 1; row <= ctl::kProfileRows; ++row) UiSetEnabled(ctl::RowNames(row)[4].GetString(), false);
}

// The test and the claim share one lock, so two callers cannot both get the card. After true,
// EndCardUse has to be reached on each path, or the card stays busy.
bool moduleInfoPCIOT_ESIM::StartCardUse() {
  {
    std::lock_guard<std::mutex> lock(m_stateLock);
    if (m_cardBusy) return false;
    m_cardBusy = true;
    // With -1 no step is awaited: the chain handlers ignore replies and the timeout does not run
    // until ArmStep.
    m_chainStep = -1;
    m_chainData.clear();
    m_chainRounds = 0;
  }
  // Called outside the lock because SetCardButtons takes m_stateLock itself.
  SetCardButtons(false);
  return true;
}

// Call this before queueing the request, so that a quick reply already finds its step awaited.
// Each step gets a new deadline.
void moduleInfoPCIOT_ESIM::ArmStep(int index) {
  std::lock_guard<std::mutex> lock(m_stateLock);
  m_chainStep = index;
  m_chainDeadline = Clock::now() + kChainStepLimit;
}

void moduleInfoPCIOT_ESIM::EndCardUse(bool sweep, int channel) {
  if (sweep) {
    // The close requests are queued while the card is still marked busy, so a new chain cannot get
    // in ahead of them.
    CloseLogicalChannels();
    // A channel above 5 gets a close command of its own; channel 6 gives 0070800600.
    if (channel > 5) {
      char command[40];
      std::snprintf(command, sizeof command, "AT+CSIM=10,\"007080%02X00\"", channel);
      QueueEsimRequest(kCmdCloseChannel, W(command));
    }
  }
  bool entryWaiting = false;
  {
    std::lock_guard<std::mutex> lock(m_stateLock);
    m_cardBusy = false;
    m_chainStep = -1;
    entryWaiting = m_entryWaiting;
    // Read and cleared under the same lock, so a waiting page-entry query is started once, after
    // the buttons are back.
    m_entryWaiting = false;
  }
  SetCardButtons(true);
  if (entryWaiting) SetTimerOnUi(kEntryTimer, 100);
}

void moduleInfoPCIOT_ESIM::CheckChainTimeout(Clock::time_point now) {
  int step = -1;
  int channel = 0;
  {
    std::lock_guard<std::mutex> lock(m_stateLock);
    if (!m_cardBusy || m_chainStep < 0 || now < m_chainDeadline) return;
    step = m_chainStep;
    // The range test tells Method 2 from the activation steps, so no other command value may lie
    // between kCmdMethod2Capability and kCmdMethod2Response.
    channel = step >= kCmdMethod2Capability && step <= kCmdMethod2Response ? m_nIccidChannel : m_nActivateChannel;
  }
  ESIM_DAILY_LOG("[Line %d]Card command step %d got no reply, chain ended.\n", 3001, step);
  UiLog(L"Card command got no reply, chain ended as failed.");
  // The two capability steps come before the chain opens a channel, so no sweep follows them.
  EndCardUse(step != kCmdMethod2Capability && step != kCmdChainCapability, channel);
}

// --- Method 2 ---------------------------------------------------------------------

void moduleInfoPCIOT_ESIM::StartMethod2() {
  if (!StartCardUse()) return;  // a chain runs: this start starts nothing
  CloseLogicalChannels();
  // Leaves 100 ms between the close requests and the first step, and blocks the calling thread for
  // that long.
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  ArmStep(kCmdMethod2Capability);
  QueueEsimRequest(kCmdMethod2Capability, L"AT+CSIM=20,\"80AA000005A903830107\"");
}

// Each good reply queues the next step: capability, open, select, list, then further response
// rounds while the card has more data. Success ends in FinishMethod2 and failure in fail, and both
// release the card.
void moduleInfoPCIOT_ESIM::HandleMethod2(int index, const CAtRequestItem& item, CStringW& status) {
  {
    std::lock_guard<std::mutex> lock(m_stateLock);
    if (!m_cardBusy || m_chainStep != index) return;  // not the step the chain waits for
  }
  const CsimAnswer a = ParseCsimReply(item.m_strResponse);
  CStringW label;
  label.Format(L"[Method 2]Get Module ICCID Step%d is ", index - kCmdMethod2Capability + 1);
  status = label;
  int channel = 0;
  {
    std::lock_guard<std::mutex> lock(m_stateLock);
    channel = m_nIccidChannel;
  }
  // Cases return the void result of this call, so they leave before the OK at the end of the
  // function is added.
  const auto fail = [&](const char* line, bool sweep) {
    ESIM_DAILY_LOG("[Line %d]%s [SW:%s]\n", 3100 + index, line, a.sw.c_str());
    UiSetText(ctl::kIccidEdit, L"");
    status += L"FAIL!";
    EndCardUse(sweep, channel);
  };
  switch (index) {
    case kCmdMethod2Capability:
      if (!IsDone(a)) return fail("[Method 2]Get KT610 Module ICCID Step1 is Fail, Open channel Fail.", false);
      ESIM_DAILY_LOG("[Line %d]Receive Msg: %s. \n", 3111, Received(item.m_strResponse).c_str());
      ArmStep(kCmdMethod2Open);
      QueueEsimRequest(kCmdMethod2Open, L"AT+CSIM=10,\"0070000001\"");
      break;
    case kCmdMethod2Open: {
      const int opened = OpenedChannel(a);
      if (opened < 0) return fail("[Method 2]Get KT610 Module ICCID Step2 is Fail, Get channel ID Fail.", true);
      {
        std::lock_guard<std::mutex> lock(m_stateLock);
        m_nIccidChannel = opened;
      }
      ESIM_DAILY_LOG("[Line %d]KT610 Receive X Parameter: %d. \n", 3112, opened);
      ArmStep(kCmdMethod2Select);
      // Takes opened and not channel, which was copied before this step stored the new number.
      QueueEsimRequest(kCmdMethod2Select, Select(opened));
      break;
    }
    case kCmdMethod2Select:
      // Data waiting after the select is accepted but not fetched; the chain goes straight on to
      // the list.
      if (!IsDone(a) && !HasMore(a)) return fail("[Method 2]Get KT610 Module ICCID Step3 is Fail, Open ESIM-App Fail!", true);
      ArmStep(kCmdMethod2List);
      // The 26 characters are 2 for the class byte, 8 for the header and 16 for the data; the
      // header's last byte, 08, counts the 8 data bytes.
      QueueEsimRequest(kCmdMethod2List, W("AT+CSIM=26,\"" + ClassByte(0x80, channel) + "E2910008BF2D055C035A9295\""));
      break;
    case kCmdMethod2List:
    case kCmdMethod2Response: {
      if (!IsDone(a) && !HasMore(a))
        return fail(index == kCmdMethod2List ? "[Method 2]Get KT610 Module ICCID Step4 is Fail, Get ICCID Length Fail."
                                             : "[Method 2]Get KT610 Module ICCID Step5 is Fail, Get ICCID Info Fail.",
                    true);
      std::string data;
      int rounds = 0;
      {
        std::lock_guard<std::mutex> lock(m_stateLock);
        // The list can arrive in pieces. Joining them here makes an entry cut between two answers
        // whole again before ListedIccids reads it.
        m_chainData += a.data;
        data = m_chainData;
        rounds = ++m_chainRounds;
      }
      if (HasMore(a)) {
        // Stops a card that keeps announcing more data; each round sets a new deadline, so the
        // timeout alone would not end the chain.
        if (rounds > kMaxResponseRounds) return fail("[Method 2]Get KT610 Module ICCID Step5 is Fail, Get ICCID Info Fail.", true);
        {
          std::lock_guard<std::mutex> lock(m_stateLock);
          m_strIccidLength = W(a.sw.substr(2));
        }
        ArmStep(kCmdMethod2Response);
        QueueEsimRequest(kCmdMethod2Response, GetResponse(channel, a.sw));
        break;
      }
      status += L"OK!";
      FinishMethod2(data);
      break;
    }
    default:
      break;
  }
  // Steps that merely queued the next one still have the bare label here, while a finished list
  // already has its OK.
  if (status == label) status += L"OK!";
}

void moduleInfoPCIOT_ESIM::FinishMethod2(const std::string& hex) {
  const std::vector<std::string> found = ListedIccids(hex);
  std::vector<CStringW> iccids;
  for (const std::string& s : found) iccids.push_back(W(s));
  int channel = 0;
  {
    std::lock_guard<std::mutex> lock(m_stateLock);
    m_arrIccid = iccids;
    m_strIccid = iccids.empty() ? CStringW() : iccids.front();
    CStringW length;
    length.Format(L"%d", m_strIccid.GetLength());
    // Replaces the byte count that HandleMethod2 kept here with the character count of the first
    // ICCID, 0 if there is none.
    m_strIccidLength = length;
    channel = m_nIccidChannel;
  }
  if (iccids.empty()) ESIM_DAILY_LOG("[Line %d][Method 2]No ICCID in the profile list.\n", 3120);
  UiSetText(ctl::kIccidEdit, iccids.empty() ? CStringW() : iccids.front());
  // With nothing found the edit is blanked, but the combo keeps its former items.
  if (!iccids.empty()) ShowIccidItems(iccids);
  EndCardUse(true, channel);
}

void moduleInfoPCIOT_ESIM::ShowIccidItems(const std::vector<CStringW>& iccids) {
  OnUi(
      [this, iccids] {
        auto* c = Control(ctl::kActivateCombo);
        auto* combo = c ? static_cast<DuiLib::CComboUI*>(c->GetInterface(DUI_CTR_COMBO)) : nullptr;
        if (!combo) return;
        combo->RemoveAll();
        for (const CStringW& iccid : iccids) {
          auto* item = new DuiLib::CListLabelElementUI();
          item->SetText(iccid.GetString());
          item->SetToolTip(iccid.GetString());
          item->SetFixedHeight(30);
          combo->Add(item);
        }
      },
      false);
}

// --- Activation and deactivation ---------------------------------------------------

void moduleInfoPCIOT_ESIM::StartActivation(int mode) {
  // A missing combo counts as an empty choice, which StartActivationWith answers with a message
  // box.
  DuiLib::CControlUI* combo = Control(ctl::kActivateCombo);
  StartActivationWith(mode, combo ? CStringW(combo->GetText().GetData()) : CStringW());
}

void moduleInfoPCIOT_ESIM::StartActivationWith(int mode, const CStringW& chosen) {
  // While a chain runs its mode stays as it started (the buttons are off).
  if (CardBusy()) return;
  {
    std::lock_guard<std::mutex> lock(m_stateLock);
    m_nActivateMode = mode;
  }
  if (chosen.IsEmpty()) {
    AfxMessageBox(mode == 1 ? L"Current Need Activate Profile Info is Empty, Please Choose Profile First!"
                            : L"Current Need Deactivate Profile Info is Empty, Please Choose Profile First!",
                  MB_OK);
    return;
  }
  // The choice is checked before StartCardUse, so a refused one leaves the card free and the
  // buttons as they are.
  const std::string cardOrder = CardOrderIccid(chosen);
  if (cardOrder.empty()) {
    AfxMessageBox(L"The chosen ICCID must have 20 digits!", MB_OK);
    return;
  }
  // This is the binding test; another chain may have claimed the card since CardBusy was asked.
  if (!StartCardUse()) return;
  {
    std::lock_guard<std::mutex> lock(m_stateLock);
    // Stored before the first step is armed, because HandleActivation reads it with each reply.
    m_strSelectedIccid = W(cardOrder);
  }
  ArmStep(kCmdChainCapability);
  QueueEsimRequest(kCmdChainCapability, L"AT+CSIM=20,\"80AA000005A903830107\"");
}

// Both directions share the capability, open and select steps; after that m_nActivateMode picks
// the command, and anything but 0 activates. The default case serves the switch command and its
// response rounds alike.
void moduleInfoPCIOT_ESIM::HandleActivation(int index, const CAtRequestItem& item, CStringW& status) {
  int channel = 0;
  int mode = 1;
  std::string iccid;
  {
    std::lock_guard<std::mutex> lock(m_stateLock);
    if (!m_cardBusy || m_chainStep != index) return;
    channel = m_nActivateChannel;
    mode = m_nActivateMode;
    iccid = WideToAnsiString(m_strSelectedIccid);
  }
  const CsimAnswer a = ParseCsimReply(item.m_strResponse);
  const bool activate = mode != 0;
  const auto fail = [&](const char* line, const wchar_t* box, bool sweep) {
    ESIM_DAILY_LOG("[Line %d]%s [SW:%s]\n", 3200 + index, line, a.sw.c_str());
    status += L"FAIL!";
    UiBox(box);
    EndCardUse(sweep, channel);
  };
  const auto step = [&](int n) {
    CStringW label;
    label.Format(L"[Activate&Deactivate] ESIM Profile Activate&Deactivate Step%d is ", n);
    return label;
  };
  switch (index) {
    case kCmdChainCapability:
      status = step(1);
      if (!IsDone(a))
        return fail("[Activate&Deactivate] ESIM Profile Activate&Deactivate Step1 is Fail, Open channel Fail.",
                    L"[Activate&Deactivate] ESIM Profile Activate&Deactivate Step1 is Fail, Open channel Fail", false);
      ArmStep(kCmdChainOpen);
      QueueEsimRequest(kCmdChainOpen, L"AT+CSIM=10,\"0070000001\"");
      break;
    case kCmdChainOpen: {
      status = step(2);
      const int opened = OpenedChannel(a);
      if (opened < 0)
        return fail("[Activate&Deactivate] ESIM Profile Activate&Deactivate Step2 is Fail, Get channel ID Fail.",
                    L"[Activate&Deactivate] ESIM Profile Activate&Deactivate Step2 is Fail, Get channel ID Fail!", true);
      {
        std::lock_guard<std::mutex> lock(m_stateLock);
        m_nActivateChannel = opened;
      }
      ESIM_DAILY_LOG("[Line %d][Activate&Deactivate] ESIM Profile Activate&Deactivate Step2, the channel ID is: %d. \n",
                     3210, opened);
      ArmStep(kCmdChainSelect);
      QueueEsimRequest(kCmdChainSelect, Select(opened));
      break;
    }
    case kCmdChainSelect: {
      status = step(3);
      if (!IsDone(a) && !HasMore(a))
        return fail("[Activate&Deactivate] ESIM Profile Activate&Deactivate Step3 is Fail, Open ESIM-App Fail!",
                    L"[Activate&Deactivate] ESIM Profile Activate&Deactivate Step3 is Fail, Open ESIM-App Fail!", true);
      const int next = activate ? kCmdActivate : kCmdDeactivate;
      const std::string tag = activate ? "BF31" : "BF32";
      ArmStep(next);
      // The 52 characters are 2 for the class byte, 8 for the header, 4 for the tag, 10 up to the
      // ICCID, its 20 digits and 8 at the end. The hex lengths inside (14, 11, 0C and 0A) rest on
      // the same 20 digits, so an ICCID of another length would break them all.
      QueueEsimRequest(next, W("AT+CSIM=52,\"" + ClassByte(0x80, channel) + "E2910014" + tag + "11A00C5A0A" + iccid +
                               "8101FF00\""));
      break;
    }
    default: {
      status = activate ? L"[Activate] ESIM Profile Activate Step4 is " : L"[Deactivate] ESIM Profile Deactivate Step4 is ";
      std::string data;
      int rounds = 0;
      {
        std::lock_guard<std::mutex> lock(m_stateLock);
        m_chainData += a.valid ? a.data : std::string();
        data = m_chainData;
        rounds = ++m_chainRounds;
      }
      // Past the round limit the answer goes on to the IsDone check below instead of asking for
      // more.
      if (HasMore(a) && rounds <= kMaxResponseRounds) {
        const int next = activate ? kCmdActivateResponse : kCmdDeactivateResponse;
        ArmStep(next);
        QueueEsimRequest(next, GetResponse(channel, a.sw));
        status.Empty();  // the step goes on
        return;
      }
      if (!IsDone(a)) {
        activate ? fail("[Activate] ESIM Profile Activate Step4 is Fail, Activate Fail.",
                        L"[Activate] ESIM Profile Activate Step4 is Fail, Activate Fail", true)
                 : fail("[Deactivate] ESIM Profile Deactivate Step4 is Fail, Deactivate Fail.",
                        L"[Deactivate] ESIM Profile Deactivate Step4 is Fail, Deactivate Fail", true);
        return;
      }
      // FinishActivation ends the chain itself, whatever the result, so EndCardUse must not be
      // called again after it.
      status += FinishActivation(activate, data) ? L"OK!" : L"FAIL!";
      return;
    }
  }
  // Reached by steps 1 to 3 on success; failures and step 4 return earlier.
  status += L"OK!";
}

bool moduleInfoPCIOT_ESIM::FinishActivation(bool activate, const std::string& hex) {
  // The tag must be the one HandleActivation sent for the same direction. A result of 0 is
  // success, and any other value is reported as a failure.
  const int result = SwitchResult(hex, activate ? 0xBF31 : 0xBF32);
  int channel = 0;
  {
    std::lock_guard<std::mutex> lock(m_stateLock);
    channel = m_nActivateChannel;
  }
  if (result == 0) {
    ESIM_DAILY_LOG("[Line %d]%s [Result:0]\n", 3250,
                   activate ? "[Activate] ESIM Profile Activate Step4 is OK, Activate success."
                            : "[Deactivate] ESIM Profile Deactivate Step4 is OK, Deactivate success.");
    UiBox(activate ? L"[Activate] ESIM Profile Activate Success!" : L"[Deactivate] ESIM Profile Deactivate Success!");
  } else {
    ESIM_DAILY_LOG("[Line %d]%s [Result:%d]\n", 3251,
                   activate ? "[Activate] ESIM Profile Activate Step4 is Fail, Activate Fail."
                            : "[Deactivate] ESIM Profile Deactivate Step4 is Fail, Deactivate Fail.",
                   result);
    UiBox(activate ? L"[Activate] ESIM Profile Activate Step4 is Fail, Activate Fail"
                   : L"[Deactivate] ESIM Profile Deactivate Step4 is Fail, Deactivate Fail");
  }
  EndCardUse(true, channel);
  return result == 0;
}
