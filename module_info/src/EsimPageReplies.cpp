// The eSIM page's reply handling: the reply thread, the frame of every reply
// (dual-SIM poll, OK test, status line), module recognition and the identity
// queries, the configuration URL chain, the profile switch, the dual-SIM
// state and the store of the assistant's card-command replies.
#include <thread>

#include "app/AppLog.h"
#include "app/ComThread_Process.h"
#include "module_info/CDailyLogWriter.h"
#include "module_info/EsimLpaLastReply.h"
#include "module_info/EsimPageControls.h"
#include "module_info/LpaAtTranslation.h"
#include "module_info/EsimReplyRules.h"
#include "module_info/QueueEsimRequest.h"
#include "module_info/WideToAnsiString.h"
#include "module_info/moduleInfoPCIOT_ESIM.h"

using namespace esim_reply;
namespace ctl = esim_controls;

namespace {

using Clock = std::chrono::steady_clock;

void ProgramLog(const CStringW& text) { CAppLog::GetInstance()->WriteW(3, text.GetString()); }

// The reply after its first line end, upper-cased (the daily log's form).
std::string ReceivedText(const CStringW& reply) {
  CStringW text = reply;
  text.MakeUpper();
  const int at = text.Find(L"\r\n");
  // The + 2 steps over both characters of the line end; a reply without one is logged whole.
  if (at >= 0) text = text.Mid(at + 2);
  return WideToAnsiString(text);
}

// Ties one command index to its status label, parsing rule, page member and edit control. The
// member is held as a pointer to member, so one static table serves HandleIdentity for the
// different modules.
struct IdentityRow {
  int index;
  const wchar_t* label;
  CStringW (*rule)(const CStringW&);
  CStringW moduleInfoPCIOT_ESIM::*field;
  const wchar_t* control;
};

}  // namespace

// --- Reply thread -------------------------------------------------------------

void moduleInfoPCIOT_ESIM::OnATResponse(CAtRequestItem item) {
  // Handed to the page's own thread at once: its waits and boxes hold up
  // only this page's replies, never the result pump.
  {
    // The start flag and the queue share this lock, so two calls arriving together cannot both
    // start the thread.
    std::lock_guard<std::mutex> lock(m_replyLock);
    if (!m_replyThreadStarted) StartReplyThread();
    // Beyond kMaxWaitingReplies the oldest waiting replies are discarded, so the queue stays
    // bounded while the page thread sits in a box or a wait.
    m_replies.push_back(std::move(item));
    while (m_replies.size() > kMaxWaitingReplies) m_replies.pop_front();
  }
  // Woken after the lock is released, so the reply thread does not wake only to wait for that
  // lock.
  m_replyWake.notify_one();
}

// OnATResponse calls this with m_replyLock held. The new thread's first step takes the same lock,
// so it sees the queue only after the first reply has been pushed.
void moduleInfoPCIOT_ESIM::StartReplyThread() {
  m_replyThreadStarted = true;
  // The page lives until the process ends, and so does its reply thread.
  std::thread([this] { ReplyLoop(); }).detach();
}

// Takes one reply per turn and handles it without the queue lock, so OnATResponse can go on adding
// replies meanwhile. Replies are handled strictly in arrival order.
void moduleInfoPCIOT_ESIM::ReplyLoop() {
  while (true) {
    CAtRequestItem item;
    bool have = false;
    {
      std::unique_lock<std::mutex> lock(m_replyLock);
      // Cleared here, not right after HandleReply, so waiters are told of idleness only once the
      // last reply, the poll check and the chain check are done.
      m_replyBusy = false;
      if (m_replies.empty()) m_replyIdle.notify_all();
      // While a poll waits for its pause, look again now and then.
      m_replyWake.wait_for(lock, std::chrono::milliseconds(200), [this] { return !m_replies.empty(); });
      if (!m_replies.empty()) {
        item = std::move(m_replies.front());
        m_replies.pop_front();
        // Set under the same lock as the pop. Otherwise WaitUntilRepliesHandled could find the
        // queue empty while a reply is still in hand.
        m_replyBusy = true;
        have = true;
      }
    }
    if (have) HandleReply(item);
    // Both checks run after each reply and, with no replies coming, about every 200 ms when the
    // wait above ends.
    PollDualSimIfDue(Clock::now());
    CheckChainTimeout(Clock::now());
  }
}

// Returns false if the time runs out first. An empty queue is not enough: the reply in hand must
// be finished too. Called from within HandleReply it could not succeed, because that same thread
// holds m_replyBusy true.
bool moduleInfoPCIOT_ESIM::WaitUntilRepliesHandled(std::chrono::milliseconds timeout) {
  std::unique_lock<std::mutex> lock(m_replyLock);
  return m_replyIdle.wait_for(lock, timeout, [this] { return m_replies.empty() && !m_replyBusy; });
}

void moduleInfoPCIOT_ESIM::SetDualSimSwitchWait(std::chrono::milliseconds wait) {
  std::lock_guard<std::mutex> lock(m_stateLock);
  m_dualSimSwitchWait = wait;
}

void moduleInfoPCIOT_ESIM::PollDualSimIfDue(Clock::time_point now) {
  {
    std::lock_guard<std::mutex> lock(m_stateLock);
    // A '0' anywhere in the last stored dual-SIM reply stops the polling until a later reply
    // without one replaces it.
    if (!m_pollArmed || HoldsZero(m_esimDualSimReply) || !m_shown) return;
    // An unanswered poll blocks the next one, but only for kDualSimPollLost; after that it counts
    // as lost and another may go out.
    if (m_pollOutstanding && now - m_pollSentAt < kDualSimPollLost) return;
    if (now - m_pollAnsweredAt < kDualSimPollPause) return;
    ComThread_Process* engine = ComThread_Process::GetInstance();
    // With both the COM and the MBIM side idle nothing is sent. The poll stays armed, so a later
    // turn of the loop looks again.
    if (engine->IsComIdle() && engine->IsMbimIdle()) return;
    // Disarmed until HandleReply has dealt with another reply, so at most one poll follows each
    // reply.
    m_pollArmed = false;
    m_pollOutstanding = true;
    m_pollSentAt = now;
  }
  QueueEsimRequest(kCmdDualSimState, L"AT+GTDUALSIM?");
}

// --- The frame -------------------------------------------------------------------

void moduleInfoPCIOT_ESIM::HandleReply(const CAtRequestItem& item) {
  const CStringW& reply = item.m_strResponse;
  const bool ok = IsOk(reply);
  CStringW status;
  const int index = item.m_nCmdIndex;
  // The cases fill status, which is logged after the switch. The card-command and dual-SIM cases
  // leave it empty and so add no status line.
  switch (index) {
    case kCmdCodeVerify:
    case kCmdConfigUrl:
    case kCmdNvmSync:
    case kCmdRebootStep1:
    case kCmdRebootStep2:
      HandleChainStep(index, ok, status);
      break;
    case kCmdQueryUrl:
      status = CStringW(L"Query Access URL is ") + (ok ? L"OK!" : L"FAIL!");
      // The edit gets the reply up to and including its last quote, so the trailing result line is
      // left out; a reply without a quote empties the edit.
      if (ok) UiSetText(ctl::kCurrentUrlEdit, UpToLastQuote(reply));
      else UiBox(status);
      break;
    case kCmdEcho:
      status = CStringW(L"Disable Echo Print is ") + (ok ? L"OK!" : L"FAIL!");
      // The timer is set whatever the verdict, so a failed echo command does not stop the steps
      // that follow it.
      SetTimerOnUi(kModelTimer, 200);
      break;
    case kCmdModel:
      HandleModel(item, ok, status);
      break;
    case kCmdCloseChannel: {
      status = CStringW(L"Close Module ICCID Channel ID is ") + (ok ? L"Success!" : L"Fail!");
      const CStringW hex = RuleQ(reply);
      // The status word is the last four characters of the quoted text: "019000" gives "9000".
      // Shorter text is logged whole.
      const std::string sw = WideToAnsiString(hex.GetLength() >= 4 ? hex.Right(4) : hex);
      ESIM_DAILY_LOG("[Line %d][Method 2]Close KT610 Module ICCID Channel ID %s!. [SW:%s]\n", 2001,
                     ok ? "Success" : "Fail", sw.c_str());
      break;
    }
    case kCmdCommercialProfile:
    case kCmdTestProfile:
      HandleProfileSwitch(index, ok, status);
      break;
    case kCmdLpa:
      // The assistant's thread is blocked in TakeSequence until this store is made.
      LpaAtTranslationStoreReply(item);
      break;
    case kCmdDualSimSwitch:
    case kCmdDualSimState:
      HandleDualSim(index, item);
      break;
    case kCmdMethod2Capability:
    case kCmdMethod2Open:
    case kCmdMethod2Select:
    case kCmdMethod2List:
    case kCmdMethod2Response:
      HandleMethod2(index, item, status);
      break;
    case kCmdDeactivate:
    case kCmdActivate:
    case kCmdActivateResponse:
    case kCmdDeactivateResponse:
    case kCmdChainCapability:
    case kCmdChainOpen:
    case kCmdChainSelect:
      HandleActivation(index, item, status);
      break;
    default:
      // The two ranges rely on the order of the command indexes. A new identity command needs an
      // index inside one of them and a row in HandleIdentity's table; other indexes fall through
      // without effect.
      if ((index >= kCmdFirmware && index <= kCmdImeiKt590) || (index >= kCmdEidKt610 && index <= kCmdIccidKt590))
        HandleIdentity(index, item, ok, status);
      break;
  }
  if (!status.IsEmpty()) UiLog(status);
  std::lock_guard<std::mutex> lock(m_stateLock);
  // Arming comes last and for unknown indexes too, so the dual-SIM poll follows handled replies
  // instead of running freely.
  m_pollArmed = true;
}

// --- Module recognition and identity ------------------------------------------------

void moduleInfoPCIOT_ESIM::HandleModel(const CAtRequestItem& item, bool ok, CStringW& status) {
  status = L"Get Module Info is ";
  if (!ok) {
    status += L"FAIL!";
    UiSetText(ctl::kModuleInfoEdit, L"");
    ProgramLog(L"FAIL!");
    return;
  }
  status += L"OK!";
  // With three or more lines the second is taken, otherwise the first, which steps over an echoed
  // command.
  CStringW text = ValueLine(ReplyLines(item.m_strResponse));
  text.MakeUpper();
  CStringW word;
  const int type = RecognizeModule(text, &word);
  {
    std::lock_guard<std::mutex> lock(m_stateLock);
    // Stored before the check for an unknown module, so an unknown answer also replaces the type
    // of an earlier module. The identity queries read this value to choose their commands.
    m_nModuleType = type;
  }
  if (type == kModuleUnknown) {
    status = L"Unknow Module Info, Please Check Module!!!";
    ProgramLog(status);
    UiSetText(ctl::kModuleInfoEdit, L"");
    return;
  }
  ProgramLog(word);
  const CStringW model = ModelText(type, text);
  bool wasClick = false;
  {
    std::lock_guard<std::mutex> lock(m_stateLock);
    m_strModuleInfo = model;
    // The click mark is read and cleared in one locked step. It serves one recognised model: that
    // reply refreshes the model text only, while the next unmarked one starts the whole query
    // sequence.
    wasClick = m_bIsClick != 0;
    m_bIsClick = 0;
  }
  ESIM_DAILY_LOG("[Line %d]Receive Msg: %s \n", 1101, WideToAnsiString(model).c_str());
  UiSetText(ctl::kModuleInfoEdit, model);
  ProgramLog(CStringW(L"m_bIsClick: ") + (wasClick ? L"true" : L"false"));
  if (!wasClick) RunQuerySequence();
}

// Needs m_nModuleType to be set, since the installer, IMEI, EID, driver and ICCID steps depend on
// it. Called from HandleModel it runs on the reply thread, so answers to the queued commands wait
// until it returns, pause included.
void moduleInfoPCIOT_ESIM::RunQuerySequence() {
  CloseLogicalChannels();
  LookUpInstallerVersion();
  QueryFirmwareVersion();
  QueryHardwareVersion();
  QueryImei();
  QueryEid();
  StartDriverScan();
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  QueryIccid();
}

// Finds the row for the index and then works from it, apart from the KT610 ICCID, which can turn
// to method 2. The edit and the member are written separately, and m_stateLock is released before
// the UI call.
void moduleInfoPCIOT_ESIM::HandleIdentity(int index, const CAtRequestItem& item, bool ok, CStringW& status) {
  static const IdentityRow kRows[] = {
      {kCmdFirmware, L"Get Module Firmware Version is ", RuleQ, &moduleInfoPCIOT_ESIM::m_strFwVersion, ctl::kFirmwareEdit},
      {kCmdHardware, L"Get Module Hardware Version is ", RuleQ, &moduleInfoPCIOT_ESIM::m_strHwVersion, ctl::kHardwareEdit},
      {kCmdImeiKt610, L"Get Module IMEI is ", RuleQ, &moduleInfoPCIOT_ESIM::m_strImei, ctl::kImeiEdit},
      {kCmdImeiKt380, L"Get KT380R+ Module IMEI is ", RuleL, &moduleInfoPCIOT_ESIM::m_strImei, ctl::kImeiEdit},
      {kCmdImeiKt590, L"Get KT590 Module IMEI is ", RuleL, &moduleInfoPCIOT_ESIM::m_strImei, ctl::kImeiEdit},
      {kCmdEidKt610, L"Get Module EID is ", RuleC, &moduleInfoPCIOT_ESIM::m_strEid, ctl::kEidEdit},
      {kCmdEidKt380, L"Get KT380R+ Module EID is ", RuleQ, &moduleInfoPCIOT_ESIM::m_strEid, ctl::kEidEdit},
      {kCmdEidKt590, L"Get KT590 Module EID is ", RuleD, &moduleInfoPCIOT_ESIM::m_strEid, ctl::kEidEdit},
      {kCmdIccidKt610, L"Get Module ICCID is ", RuleC, &moduleInfoPCIOT_ESIM::m_strIccid, ctl::kIccidEdit},
      {kCmdIccidKt380, L"Get KT380R+ Module ICCID is ", RuleQ, &moduleInfoPCIOT_ESIM::m_strIccid, ctl::kIccidEdit},
      {kCmdIccidKt590, L"Get KT590 Module ICCID is ", RuleQ, &moduleInfoPCIOT_ESIM::m_strIccid, ctl::kIccidEdit},
  };
  const IdentityRow* row = nullptr;
  for (const IdentityRow& r : kRows)
    if (r.index == index) row = &r;
  // An index without a row leaves status empty, so nothing is logged for it.
  if (!row) return;
  status = row->label;
  const CStringW& reply = item.m_strResponse;

  if (index == kCmdIccidKt610) {
    bool haveCardIccids = false;
    {
      std::lock_guard<std::mutex> lock(m_stateLock);
      // The KT610 answer is used only if m_arrIccid already holds an entry; otherwise even an OK
      // reply leads to method 2.
      haveCardIccids = !m_arrIccid.empty();
    }
    if (ok && haveCardIccids) {
      status += L"OK!";
      CStringW value = RuleC(reply);
      value.Remove(L' ');
      value.Remove(L'\r');
      value.Remove(L'\n');
      // RuleC falls back to the text before "OK" when it finds no value. A bare "\r\nOK\r\n" thus
      // gives "\r\n", which is empty once the line ends are removed; fewer than five characters
      // means method 2.
      if (value.GetLength() >= 5) {
        {
          std::lock_guard<std::mutex> lock(m_stateLock);
          m_strIccid = value;
        }
        UiSetText(ctl::kIccidEdit, value);
      } else {
        StartMethod2();
      }
      return;
    }
    UiSetText(ctl::kIccidEdit, L"");
    status += L"FAIL!, Try again.";
    ESIM_DAILY_LOG("Use AT+ICCID? Query ICCID Fail, Prepare use method 2 try again.\n");
    StartMethod2();
    return;
  }

  if (!ok) {
    // Failure clears the edit only; the member keeps its last value.
    UiSetText(row->control, L"");
    status += index == kCmdEidKt610 ? L"FAIL! Please Manual Try Again." : L"FAIL!";
    return;
  }
  status += L"OK!";
  // Depends on the index order: from kCmdEidKt380 upwards the received text is logged as well as
  // the parsed value.
  if (index >= kCmdEidKt380) ESIM_DAILY_LOG("[Line %d]Receive Msg: %s \n", 1201, ReceivedText(reply).c_str());
  // With RuleQ, for example, a second line of +X: "123" followed by OK is cut before OK, then
  // before the last quote and after the first, leaving 123.
  const CStringW value = row->rule(reply);
  {
    std::lock_guard<std::mutex> lock(m_stateLock);
    this->*(row->field) = value;
  }
  ESIM_DAILY_LOG("[Line %d]Receive Msg: %s \n", 1202, WideToAnsiString(value).c_str());
  UiSetText(row->control, value);
}

// --- Chains ------------------------------------------------------------------------

void moduleInfoPCIOT_ESIM::HandleChainStep(int index, bool ok, CStringW& status) {
  switch (index) {
    case kCmdCodeVerify: status = L"Set Code Verify is "; break;
    case kCmdConfigUrl: status = L"Config Access URL is "; break;
    case kCmdNvmSync: status = L"Set Module Sync NVM is "; break;
    case kCmdRebootStep1: status = L"Set Module Reboot Step 1 is "; break;
    // Stands for kCmdRebootStep2, the one chain index HandleReply passes that has no case above.
    default: status = L"Set Module Reboot Step 2 is "; break;
  }
  status += ok ? L"OK!" : L"FAIL!";
  // A failed step ends the chain: the box is shown and no further command is queued.
  if (!ok) {
    UiBox(status);
    return;
  }
  // Each OK queues the next command, so the replies keep the order: code verify, URL, NVM sync,
  // reboot step 1, reboot step 2. Queuing them together would let a reboot follow a failed write.
  switch (index) {
    case kCmdCodeVerify: SendConfigUrl(); break;
    case kCmdConfigUrl: SendNvmSync(); break;
    case kCmdNvmSync: SendRebootStep1(); break;
    case kCmdRebootStep1: SendRebootStep2(); break;
    default:
      UiBox(L"The Module Will Reboot, Please Wait!");
      UiBox(L"After Module Restart, Please Reconnect MBIM Again!");
      break;
  }
}

void moduleInfoPCIOT_ESIM::HandleProfileSwitch(int index, bool ok, CStringW& status) {
  const bool commercial = index == kCmdCommercialProfile;
  status = commercial ? L"Switch to Commercial Profile is " : L"Switch to Test Profile is ";
  status += ok ? L"Success!" : L"Fail!";
  ESIM_DAILY_LOG("[Line %d]Switch to %s Profile is %s!. \n", commercial ? 1301 : 1302,
                 commercial ? "Commercial" : "Test", ok ? "Success" : "Fail");
  // Queued before the box, which holds up this thread until it is closed; the ICCID is read again
  // because the switch can change it.
  if (ok) QueryIccid();
  UiBox(status);
}

// --- Dual SIM ------------------------------------------------------------------------

void moduleInfoPCIOT_ESIM::DisableRowButtons() {
  // Rows count from 1, and element 4 of a row's names is the control disabled here.
  for (int row = 1; row <= ctl::kProfileRows; ++row) UiSetEnabled(ctl::RowNames(row)[4].GetString(), false);
}

void moduleInfoPCIOT_ESIM::HandleDualSim(int index, const CAtRequestItem& item) {
  const CStringW& reply = item.m_strResponse;
  std::chrono::milliseconds wait{};
  {
    std::lock_guard<std::mutex> lock(m_stateLock);
    // PollDualSimIfDue tests this stored text, so the reply to a switch also decides whether
    // polling goes on.
    m_esimDualSimReply = reply;
    if (index == kCmdDualSimState) {
      // Only the answer to a state query ends the outstanding poll and starts the pause; a switch
      // reply leaves both alone.
      m_pollOutstanding = false;
      m_pollAnsweredAt = Clock::now();
    }
    // Copied under the lock so that the sleep below does not hold it.
    wait = m_dualSimSwitchWait;
  }
  // The test is for the absence of '0': "+GTDUALSIM: 1" counts as eUICC, "+GTDUALSIM: 0" does not.
  const bool eUicc = !HoldsZero(reply);
  if (index == kCmdDualSimState) {
    if (eUicc) {
      UiSetEnabled(ctl::kGetProfileInfo, true);
      UiSetEnabled(ctl::kSwitchToEsim, false);
    }
    return;
  }
  DisableRowButtons();
  if (eUicc) {
    UiSetEnabled(ctl::kGetProfileInfo, true);
    return;
  }
  // A switch reply that still holds a zero sends the switch again under the same index, so its
  // answer returns to this method. It is queued before the box and the sleep, which hold this
  // thread; the answer is handled after both.
  QueueEsimRequest(kCmdDualSimSwitch, L"AT+GTDUALSIM=1");
  UiBox(L"It may take a long time, please be patient!");
  std::this_thread::sleep_for(wait);
}
