// T1, the COM AT worker: sends the main AT queue's items over the AT port and
// gathers each reply until its final result line or the time-out. What the
// port sends between commands (unsolicited lines, bytes after a final result
// line, a late answer to a command that timed out) is never a reply: it is
// logged and discarded before the next command goes out.
#include <string>

#include "InputGathering.h"
#include "WorkerWait.h"
#include "app/AppLog.h"
#include "app/AppMessages.h"
#include "app/AtReplyAssembler.h"
#include "app/ComThread_Process.h"
#include "app/TextTools.h"

namespace {

constexpr DWORD kIdleWait = 500;
constexpr DWORD kEmptyQueueWait = 100;
constexpr DWORD kClosedPortPause = 100;
constexpr DWORD kGatherPollWait = 20;
// Input queued before a command is sent is taken up to this many messages.
constexpr int kStaleMessagesMax = 64;

void LogRemoved(const std::vector<CAtReplyAssembler::RemovedLine>& removed) {
  CAppLog* log = CAppLog::GetInstance();
  for (const auto& line : removed) {
    switch (line.why) {
      case CAtReplyAssembler::Removal::kUnsolicited:
        log->WriteA(3, ("COM URC: " + line.text).c_str());
        break;
      case CAtReplyAssembler::Removal::kNoise:
        log->WriteA(3, ("COM noise line dropped: " + PrintableLine(line.text)).c_str());
        break;
      case CAtReplyAssembler::Removal::kLate:
        log->WriteA(3, ("COM late reply discarded: " + PrintableLine(line.text)).c_str());
        break;
      case CAtReplyAssembler::Removal::kEcho:
        break;  // the command itself, as the module echoed it
    }
  }
}

// One command's reply, gathered until its final result line.
class ReplyGathering : public InputGathering {
 public:
  ReplyGathering(std::string_view command, std::string_view lateCommand) : reply(command, lateCommand) {}
  CAtReplyAssembler reply;

 protected:
  bool TakeChunk(std::string_view bytes) override { return reply.Take(bytes); }
  DWORD PassWait() const override { return kGatherPollWait; }
};

}  // namespace

using namespace worker_wait;

DWORD WINAPI ComThread_Process::ComAtWorker(LPVOID engine) {
  auto* self = static_cast<ComThread_Process*>(engine);
  const std::shared_ptr<ThreadStopFlags> flags = self->StopFlags();  // held while the worker runs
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

void ComThread_Process::DiscardBetweenCommands(std::string_view bytes, bool afterTimeOut) {
  CAtReplyAssembler input{std::string_view()};
  input.Take(bytes);
  LogRemoved(input.TakeRemoved());
  if (input.Empty()) return;
  std::string text = input.Reply();
  while (!text.empty() && (text.back() == '\r' || text.back() == '\n')) text.pop_back();
  std::size_t start = 0;
  while (start < text.size() && (text[start] == '\r' || text[start] == '\n')) ++start;
  const char* what = afterTimeOut ? "COM late reply discarded: " : "COM input between commands discarded: ";
  CAppLog::GetInstance()->WriteA(3, (what + PrintableLine(std::string_view(text).substr(start))).c_str());
}

// Takes what came before the command goes out; false when the port was lost.
bool ComThread_Process::DiscardStaleInput(bool afterTimeOut) {
  MSG msg;
  for (int i = 0; i < kStaleMessagesMax && TakeMessage(msg); ++i) {
    if (msg.message == UM_SERIAL_ERROR) {
      DrainMessages();
      return false;
    }
    if (const std::string_view chunk = ChunkOf(msg); !chunk.empty()) DiscardBetweenCommands(chunk, afterTimeOut);
    Discard(msg);
  }
  return true;
}

void ComThread_Process::RunComAtWorker() {
  int failures = 0;
  // The last command timed out: what arrives before the next one is sent is
  // its late answer, and so is what the next reply begins with when it
  // carries the timed-out command's name.
  bool timedOut = false;
  CStringA timedOutCommand;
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
      if (const std::string_view chunk = ChunkOf(msg); !chunk.empty()) DiscardBetweenCommands(chunk, timedOut);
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
    if (!DiscardStaleInput(timedOut)) {
      AtPortLost();
      continue;
    }
    const CStringA lateCommand = timedOut ? timedOutCommand : CStringA();
    timedOut = false;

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

    const CStringA sent = CTextTools::GetInstance()->WideToAnsi(item.m_strCommand);
    ReplyGathering gathering(sent.str(), lateCommand.str());
    switch (gathering.Run(kReplyTimeout, [this] { return StopRequested(kComAtWorker); })) {
      case InputGathering::End::kStopped:
        return;
      case InputGathering::End::kPortError:
        AtPortLost();
        break;
      case InputGathering::End::kTimedOut:
        timedOut = true;
        timedOutCommand = sent;
        break;
      case InputGathering::End::kComplete:
        break;
    }
    CAtReplyAssembler& reply = gathering.reply;
    LogRemoved(reply.TakeRemoved());
    if (!reply.Leftover().empty()) DiscardBetweenCommands(reply.Leftover(), false);

    if (reply.Empty()) {
      CAppLog::GetInstance()->WriteA(3, "########  COM NO Recv  #######");
      continue;
    }
    item.m_strResponse = CTextTools::GetInstance()->AnsiToWide(CStringA(reply.Reply()));
    comResultQueue_.Push(item, 0);
  }
}
