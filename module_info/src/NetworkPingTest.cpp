// The network page's ping test: a thread of its own runs "ping" against the
// primary host and then the secondary one; the UI thread shows the message
// and gives the Ping button back once the box is closed.
#include <memory>
#include <string>

#include "app/ProcessRunner.h"
#include "duilib/UIlib.h"
#include "module_info/WideToAnsiString.h"
#include "mfc/cwinapp.h"
#include "module_info/moduleInfoRAT.h"
#include "win32/handles.h"
#include "win32/message_box.h"
#include "win32/sync.h"
#include "win32/threads.h"

using DuiLib::CControlUI;

namespace {

constexpr int kTriesPerHost = 3;

}  // namespace

bool PingHostOnce(const std::string& commandLine) {
  CProcessRunner runner;
  runner.Start(std::string(), commandLine, std::string());
  runner.WaitForExit();
  // The marker may be split between two reads: the output is searched whole.
  std::string output;
  for (const std::string& part : runner.CopyOutput()) output += part;
  return output.find("TTL=") != std::string::npos;
}

void moduleInfoRAT::SetPingHosts(const CStringW& primary, const CStringW& secondary) {
  std::lock_guard<std::mutex> guard(m_slotLock);
  m_strPingPrimary = primary;
  m_strPingSecondary = secondary;
}

bool moduleInfoRAT::PingRunning() {
  std::lock_guard<std::mutex> guard(m_slotLock);
  return m_hPingThread != nullptr;
}

void moduleInfoRAT::OnPingClick() {
  std::lock_guard<std::mutex> guard(m_slotLock);
  if (m_hPingThread) return;  // one test at a time
  if (CControlUI* ping = FindControl(L"1_2_Ping_button")) ping->SetEnabled(false);
  m_hPingThread = CreateThread(nullptr, 0, &moduleInfoRAT::PingThread, this, 0, nullptr);
  if (!m_hPingThread)
    if (CControlUI* ping = FindControl(L"1_2_Ping_button")) ping->SetEnabled(true);
}

DWORD WINAPI moduleInfoRAT::PingThread(LPVOID page) {
  static_cast<moduleInfoRAT*>(page)->RunPingTest();
  return 1;
}

CStringW moduleInfoRAT::PingTestMessage() {
  CStringW primary, secondary;
  {
    std::lock_guard<std::mutex> guard(m_slotLock);
    primary = m_strPingPrimary;
    secondary = m_strPingSecondary;
  }
  const auto tryHost = [](const CStringW& host) {
    for (int i = 0; i < kTriesPerHost; ++i)
      if (PingHostOnce("ping " + WideToAnsiString(host))) return true;
    return false;
  };
  CStringW message;
  if (tryHost(primary))
    message = L"ping " + primary + L" success !";
  else if (tryHost(secondary))
    message = L"ping " + secondary + L" success !";
  else
    message = L"ping " + primary + L" and " + secondary + L" failed three times. Please check the network status !";
  return message;
}

void moduleInfoRAT::RunPingTest() {
  const CStringW message = PingTestMessage();

  // The box is the UI thread's: the message goes there in a payload of its own.
  auto payload = std::make_unique<Payload>();
  PageDataSlot& slot = payload->slots[kPingResultSlot];
  slot.Bind(&moduleInfoRAT::UpdatePingResult, this, PageDataSlot::kText);
  slot.SetValue(&message, true);
  if (PaintManager() && Container()) {
    SendPageShow(std::move(payload), true);
  } else {
    // No window to show it in: the test is over all the same.
    std::lock_guard<std::mutex> guard(m_slotLock);
    if (m_hPingThread) CloseHandle(m_hPingThread);
    m_hPingThread = nullptr;
  }
}

void moduleInfoRAT::UpdatePingResult(void* page, const void* value) {
  if (!page || !value) return;
  const CStringW& message = *static_cast<const CStringW*>(value);
  if (message.IsEmpty()) return;  // a reset of the slot
  static_cast<moduleInfoRAT*>(page)->FinishPingTest(message);
}

void moduleInfoRAT::FinishPingTest(const CStringW& message) {
  AfxMessageBox(message, MB_OK);
  HANDLE thread = nullptr;
  {
    std::lock_guard<std::mutex> guard(m_slotLock);
    thread = m_hPingThread;
    m_hPingThread = nullptr;
  }
  if (thread) {
    // The thread ends right after handing its message over.
    WaitForSingleObject(thread, 5000);
    CloseHandle(thread);
  }
  if (CControlUI* ping = FindControl(L"1_2_Ping_button")) ping->SetEnabled(true);
}
