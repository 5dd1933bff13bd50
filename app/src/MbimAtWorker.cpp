// T5, the MBIM AT worker: sends the main AT queue's items through the
// module's AT device service while MBIM is the active transport, and asks the
// device-mode service for the items that want the device mode.
#include "app/AppLog.h"
#include "app/AppMessages.h"
#include "app/AtReplyAssembler.h"
#include "app/ComThread_Process.h"
#include "app/MbnDeviceServiceClient.h"
#include "app/TextTools.h"
#include "win32/errors.h"
#include "win32/sync.h"
#include "win32/systime.h"

namespace {

// True when the module's answer holds no line with text besides the echo:
// the command got no reply, and its page is not told.
bool NoReply(const CStringW& command, const CStringW& reply) {
  CTextTools* tools = CTextTools::GetInstance();
  CAtReplyAssembler check{tools->WideToAnsi(command).str()};
  check.Take(tools->WideToAnsi(reply).str());
  return check.Empty();
}

}  // namespace

DWORD WINAPI ComThread_Process::MbimAtWorker(LPVOID engine) {
  auto* self = static_cast<ComThread_Process*>(engine);
  const std::shared_ptr<ThreadStopFlags> flags = self->StopFlags();  // held while the worker runs
  self->RunMbimAtWorker();
  ReleaseDeviceService();
  UninitMbnClient();
  self->mainAtQueue_.Clear();
  self->ClearStopFlag(kMbimAtWorker);
  return 0;
}

void ComThread_Process::RunMbimAtWorker() {
  const std::atomic<int>* stopFlag = &stopFlags_->words[1 + kMbimAtWorker];
  int failures = 0;
  // The session is lost when the function leaves the device table (the
  // module went away) or its service fails again and again: the connection
  // ends and the owner hears of it, so the panel does not go on showing a
  // module that is not there.
  auto lose = [&] {
    DisconnectMbim();
    failures = 0;
    PostToOwner(kMbimAtWorker, UM_TRANSPORT_LOST, kTransportLostMbim);
  };
  DWORD checked = GetTickCount();
  while (!StopRequested(kMbimAtWorker)) {
    if (mbimIdle_.load()) {
      WaitForSingleObject(mbimWake_, kMbimIdleWait);
      checked = GetTickCount();
      continue;
    }
    CAtRequestItem item;
    if (!mainAtQueue_.PopFront(item)) {
      mainAtQueue_.WaitForItem(kMbimEmptyQueueWait);
      if (GetTickCount() - checked >= kMbimPresenceCheck) {
        checked = GetTickCount();
        if (!mbimIdle_.load() && !StopRequested(kMbimAtWorker) && !MbnClientInterfacePresent()) lose();
      }
      continue;
    }
    if (GetAtService() != S_OK || !MbnClientHasInterface()) {
      mainAtQueue_.Clear();
      if (++failures > kMaxSendFailures) {
        lose();
        continue;
      }
      Sleep(kMbimNoServicePause);
      continue;
    }

    bool ok = false;
    if (item.m_strCommand.Find(L"####") >= 0) {
      DeviceModeRecord mode;
      if (GetDeviceMode_By_Arven_UUID(&mode, stopFlag) == S_OK) {
        item.m_strResponse.Format(L"%d", mode.values[0]);
        ok = true;
      }
    } else {
      CStringW reply;
      if (SendAtByDeviceService(item.m_strCommand, reply, stopFlag) == S_OK) {
        if (NoReply(item.m_strCommand, reply)) {
          CAppLog::GetInstance()->WriteA(3, "########  MBIM NO Recv  #######");
          failures = 0;
          continue;
        }
        item.m_strResponse = reply;
        ok = true;
      }
    }

    if (ok) {
      failures = 0;
      mbimResultQueue_.Push(item, 0);
      continue;
    }
    if (StopRequested(kMbimAtWorker)) break;
    if (++failures > kMaxSendFailures) lose();
  }
}
