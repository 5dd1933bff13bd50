// T1, the COM AT worker: sends the main AT queue's items over the AT port and
// gathers each reply until its final result line or the time-out.
#include <string>

#include "WorkerWait.h"
#include "app/AppMessages.h"
#include "app/AppLog.h"
#include "app/AtResultLine.h"
#include "app/ComThread_Process.h"
#include "app/TextTools.h"

namespace {

constexpr DWORD kIdleWait = 500;
constexpr DWORD kEmptyQueueWait = 100;
constexpr DWORD kClosedPortPause = 100;
constexpr DWORD kGatherPollWait = 20;
constexpr int kStaleMessages = 3;

}  // namespace

using namespace worker_wait;

DWORD WINAPI ComThread_Process::ComAtWorker(LPVOID engine) {
  auto* self = static_cast<ComThread_Process*>(engine);
  self->RunComAtWorker();
  self->mainAtQueue_.Clear();
  self->atPort_.ClosePort();
  DrainMessages();
  self->ClearStopFlag(kComAtWorker);
  return 0;
}

void ComThread_Process::AtPortLost() {
  atPort_.ClosePort();
  mainAtQueue_.Clear();
  PostToOwner(kComAtWorker, UM_TRANSPORT_LOST, kTransportLostAtPort);
}

bool ComThread_Process::SendItem(const CAtRequestItem& item) {
  if (item.m_strFilePath.IsEmpty()) return WriteCommand(atPort_, item.m_strCommand);
  return WriteAndWaitPrompt(atPort_, item.m_strCommand, ">") == 1 && SendFile(item.m_strFilePath) == 1;
}

void ComThread_Process::RunComAtWorker() {
  int failures = 0;
  while (!StopRequested(kComAtWorker)) {
    if (comIdle_.load()) {
      WaitForSingleObject(comWake_, kIdleWait);
      continue;
    }

    MSG msg;
    if (TakeMessage(msg)) {
      if (msg.message == UM_SERIAL_ERROR) {
        AtPortLost();
        continue;
      }
      Discard(msg);
    }

    CAtRequestItem item;
    if (!mainAtQueue_.PopFront(item)) {
      WaitForInput(mainAtQueue_.ItemEvent(), kEmptyQueueWait);
      continue;
    }
    // The device-mode query belongs to the MBIM transport.
    if (item.m_strCommand.Find(L"####") >= 0) continue;
    if (!atPort_.IsOpen()) {
      mainAtQueue_.Clear();
      Sleep(kClosedPortPause);
      continue;
    }

    // Input that came before this command is not its reply.
    bool lost = false;
    for (int i = 0; i < kStaleMessages && TakeMessage(msg); ++i) {
      if (msg.message == UM_SERIAL_ERROR)
        lost = true;
      else
        Discard(msg);
    }
    if (lost) {
      AtPortLost();
      continue;
    }

    if (SendItem(item)) {
      failures = 0;
    } else if (++failures > kMaxSendFailures) {
      atPort_.ClosePort();
      mainAtQueue_.Clear();
      failures = 0;
      PostToOwner(kComAtWorker, UM_TRANSPORT_LOST, kTransportLostAtPort);
    } else if (!atPort_.IsOpen()) {
      // The port went away while the worker waited for the prompt.
      AtPortLost();
    }

    std::string reply;
    TickSpan span;
    for (;;) {
      if (StopRequested(kComAtWorker)) return;
      const bool took = TakeMessage(msg);
      if (took) {
        if (msg.message == UM_SERIAL_RXSTR) {
          const auto* info = reinterpret_cast<const SerialRxInfo*>(msg.lParam);
          if (msg.wParam && info && info->byteCount > 0)
            reply.append(reinterpret_cast<const char*>(msg.wParam), static_cast<std::size_t>(info->byteCount));
          ReleaseSerialRx(msg.wParam, msg.lParam);
          if (HasFinalResultLine(reply)) break;
        } else if (msg.message == UM_SERIAL_ERROR) {
          AtPortLost();
          break;
        } else {
          Discard(msg);
        }
      }
      if (span.Elapsed() > kReplyTimeout) break;
      if (!took) WaitForInput(nullptr, AtMost(kGatherPollWait, span.Left(kReplyTimeout + 1)));
    }

    if (reply.empty()) {
      CAppLog::GetInstance()->WriteA(3, "########  COM NO Recv  #######");
      continue;
    }
    item.m_strResponse = CTextTools::GetInstance()->AnsiToWide(CStringA(reply));
    comResultQueue_.Push(item, 0);
  }
}
