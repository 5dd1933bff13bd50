/*
 * Gives the eSIM page its groundwork: setup of the skin's controls, display of the reply slots,
 * and a way for other threads to run work on the UI thread. Slots and work travel in a heap
 * payload that SendPageShow sends and Show_On_UI takes over and frees. The Ui helpers all go
 * through OnUi, which runs the work in place or sends it, and waits only if asked. Init must come
 * first on the UI thread, because OnUi relies on the thread id it stores.
 */
#include "module_info/moduleInfoPCIOT_ESIM.h"

#include <future>
#include <memory>

#include "app/AppLog.h"
#include "app/ProgramFolder.h"
#include "duilib/UIlib.h"
#include "mfc/cwinapp.h"
#include "module_info/EsimPageControls.h"
#include "module_info/WideToAnsiString.h"
#include "win32/files.h"
#include "win32/host.h"
#include "win32/systime.h"
#include "win32/threads.h"

namespace {

// Work for the UI thread, carried by the page's "pageshow".
struct EsimUiWork {
  std::function<void()> fn;
  std::promise<void> done;  // broken when the work is dropped unrun
};

struct EsimPageShow {
  // OnUi leaves the slots at their defaults and sets work; PostPageShow fills the slots and leaves
  // work null.
  PageDataSlotArray<46> slots;
  std::unique_ptr<EsimUiWork> work;
};

CStringW DefaultQueryFolder() { return CStringW(GetProgramFolderA().c_str()) + L"QueryInfo"; }

CStringW LocalStamp() {
  SYSTEMTIME t{};
  GetLocalTime(&t);
  CStringW stamp;
  // Numbers are not padded: 2 March 2024, 04:05:06 gives "[2024-3-2 4:5:6]: ".
  stamp.Format(L"[%d-%d-%d %d:%d:%d]: ", t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute, t.wSecond);
  return stamp;
}

}  // namespace

moduleInfoPCIOT_ESIM* moduleInfoPCIOT_ESIM::GetInstance() {
  // Lives until the process ends: the result pumps may still route to it.
  static moduleInfoPCIOT_ESIM* const instance = new moduleInfoPCIOT_ESIM();
  return instance;
}

moduleInfoPCIOT_ESIM::moduleInfoPCIOT_ESIM() : CSlotPage<46>(115, L"ModuleInfo_PCIOT_ESIM") {
  m_strQueryFile = L"QueryInfo.txt";
}

DuiLib::CControlUI* moduleInfoPCIOT_ESIM::Control(const wchar_t* name) const { return FindControl(name); }

void moduleInfoPCIOT_ESIM::Init(DuiLib::CPaintManagerUI* pm) {
  BindToSkin(pm);
  m_uiThread = GetCurrentThreadId();
  // A control the skin lacks is named once in the program log; every later
  // use of it is skipped.
  for (const wchar_t* name : esim_controls::AllNames()) {
    // With a null pm no control is reported, as there is no skin that could lack it.
    if (pm && !Control(name)) {
      CAppLog::GetInstance()->WriteW(1, (CStringW(L"eSIM page: the skin has no control ") + name).GetString());
      m_missingLogged.emplace_back(name);
    }
  }
  for (int row = 1; row <= esim_controls::kProfileRows; ++row)
    for (const CStringW& name : esim_controls::RowNames(row))
      if (auto* c = Control(name.GetString())) c->SetVisible(false);
  if (auto* c = Control(esim_controls::kGetProfileInfo)) c->SetEnabled(false);
  for (const wchar_t* name : esim_controls::ClearedAtInit())
    if (auto* c = Control(name)) c->SetText(L"");
  const CStringW folder = DefaultQueryFolder();
  {
    // The lock covers just the two members; creating the folder and touching controls happen
    // outside it.
    std::lock_guard<std::mutex> lock(m_stateLock);
    m_strQueryFolder = folder;
    m_strQueryFile = L"QueryInfo.txt";
  }
  // If the folder already exists the call fails and changes nothing, so Init can run again. Only
  // the last level of the path is created.
  CreateDirectoryW(folder.GetString(), nullptr);
  // Shown in the form a user types: a folder outside the host drives with
  // its own slashes.
  if (auto* c = Control(esim_controls::kSavePathEdit)) c->SetText(win32::host::ShownPath(folder.GetString()).c_str());
}

void moduleInfoPCIOT_ESIM::Refresh() {
  // Set before the timer is requested, so the first tick finds the page marked as shown unless
  // Clear ran in between.
  SetShown(true);
  SetTimerOnUi(kEntryTimer, 100);
}

void moduleInfoPCIOT_ESIM::Clear() { SetShown(false); }

void moduleInfoPCIOT_ESIM::SetShown(bool shown) {
  std::lock_guard<std::mutex> lock(m_stateLock);
  m_shown = shown;
  // The next page-115 reply after entry restarts the poll.
  if (!shown) m_pollOutstanding = false;
}

void moduleInfoPCIOT_ESIM::SetTimerOnUi(unsigned id, unsigned ms) {
  OnUi(
      [this, id, ms] {
        // Looked up when the work runs, which may be later than the request. Without a manager or
        // a container no timer is set.
        if (DuiLib::CPaintManagerUI* pm = PaintManager())
          if (DuiLib::CControlUI* host = Container()) pm->SetTimer(host, id, ms);
      },
      false);
}

void moduleInfoPCIOT_ESIM::Show_On_UI(void* payload) {
  // Takes ownership at once, so the payload is freed on every way out. It must be an EsimPageShow
  // made with new.
  std::unique_ptr<EsimPageShow> show(static_cast<EsimPageShow*>(payload));
  if (!show) return;
  for (PageDataSlot& s : show->slots.slots) s.Fire();
  if (show->work) {
    // The promise is fulfilled only after fn has returned; that is what releases a caller waiting
    // in OnUi.
    show->work->fn();
    show->work->done.set_value();
  }
}

void moduleInfoPCIOT_ESIM::PostPageShow() {
  auto show = std::make_unique<EsimPageShow>();
  // The payload gets its own copy, so later changes to the page's slots do not reach a show
  // already under way.
  CopySlots(show->slots);
  SendPageShow(std::move(show), true);
}

void moduleInfoPCIOT_ESIM::GetATResponseStruct(void* payload) {
  if (payload) CopySlots(*static_cast<PageDataSlotArray<46>*>(payload));
}

void moduleInfoPCIOT_ESIM::OnUi(std::function<void()> fn, bool wait) {
  // On the UI thread the work must run in place: waiting there would block the very thread that
  // has to run it. Without a manager or container there is nowhere to send it, so the caller's
  // thread runs it.
  if (!PaintManager() || !Container() || GetCurrentThreadId() == m_uiThread) {
    fn();
    return;
  }
  auto show = std::make_unique<EsimPageShow>();
  show->work = std::make_unique<EsimUiWork>();
  show->work->fn = std::move(fn);
  // The future has to be taken now, because the payload belongs to SendPageShow after the next
  // call.
  std::future<void> done = show->work->done.get_future();
  SendPageShow(std::move(show), true);
  // wait() also returns when the work is dropped unrun, since a broken promise makes the future
  // ready. get() would throw in that case.
  if (wait) done.wait();
}

void moduleInfoPCIOT_ESIM::UiSetText(const wchar_t* control, const CStringW& text) {
  // The name is copied: the work may run after the caller's text is gone.
  OnUi(
      [this, name = CStringW(control), text] {
        if (auto* c = Control(name.GetString())) c->SetText(text.GetString());
      },
      false);
}

void moduleInfoPCIOT_ESIM::UiSetEnabled(const wchar_t* control, bool enabled) {
  OnUi(
      [this, name = CStringW(control), enabled] {
        if (auto* c = Control(name.GetString())) c->SetEnabled(enabled);
      },
      false);
}

void moduleInfoPCIOT_ESIM::UiLog(const CStringW& text) {
  OnUi([this, text] { AppendLog(text); }, false);
}

void moduleInfoPCIOT_ESIM::UiBox(const CStringW& text) {
  // The reply thread waits until the box is closed, so the order of boxes
  // and waits stays as the flow gives it.
  OnUi([text] { AfxMessageBox(text.GetString(), MB_OK); }, true);
}

CStringW moduleInfoPCIOT_ESIM::UiText(const wchar_t* control) {
  CStringW text;
  // The work writes to a local of this call through a reference, so the wait must stay. A missing
  // control or dropped work leaves the text empty.
  OnUi(
      [this, name = CStringW(control), &text] {
        if (auto* c = Control(name.GetString())) text = c->GetText().GetData();
      },
      true);
  return text;
}

void moduleInfoPCIOT_ESIM::AppendLog(const CStringW& text) {
  const CStringW line = LocalStamp() + text + L"\n";
  // The limit counts the stamp and the newline. The longest stamp has 23 characters, so an empty
  // text reaches at most 24 and is not logged; how short a text may be otherwise depends on the
  // stamp.
  if (line.GetLength() < 25) return;
  if (auto* pane = Control(esim_controls::kLogPane)) pane->SetText((CStringW(pane->GetText().GetData()) + line).GetString());
}

int moduleInfoPCIOT_ESIM::ModuleType() const {
  std::lock_guard<std::mutex> lock(m_stateLock);
  return m_nModuleType;
}

CStringW moduleInfoPCIOT_ESIM::Field(const wchar_t* which) const {
  std::lock_guard<std::mutex> lock(m_stateLock);
  // Made a std::wstring so that == compares characters, not addresses. The key must not be null,
  // and an unlisted one gives an empty string.
  const std::wstring w = which;
  if (w == L"model") return m_strModuleInfo;
  if (w == L"fw") return m_strFwVersion;
  if (w == L"hw") return m_strHwVersion;
  if (w == L"imei") return m_strImei;
  if (w == L"eid") return m_strEid;
  if (w == L"iccid") return m_strIccid;
  return CStringW();
}

CStringW moduleInfoPCIOT_ESIM::DualSimReply() const {
  std::lock_guard<std::mutex> lock(m_stateLock);
  return m_esimDualSimReply;
}

CStringW moduleInfoPCIOT_ESIM::QueryFolder() const {
  std::lock_guard<std::mutex> lock(m_stateLock);
  // The returned copy is made while the lock is still held, so SetQueryFolder cannot change the
  // text halfway through.
  return m_strQueryFolder;
}

void moduleInfoPCIOT_ESIM::SetQueryFolder(const CStringW& folder) {
  std::lock_guard<std::mutex> lock(m_stateLock);
  m_strQueryFolder = folder;
}
