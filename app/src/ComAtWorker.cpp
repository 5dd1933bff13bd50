// T1, the COM AT worker: sends the main AT queue's items over the AT port and
// gathers each reply until its final result line or the time-out. What the
// port sends between commands (unsolicited lines, bytes after a final result
// line, a late answer to a command that timed out) is never a reply: it is
// logged and discarded before the next command goes out.
#include <memory>
#include <optional>
#include <string>

#include "BetweenCommandsInput.h"
#include "InputGathering.h"
#include "RemovedLineLog.h"
#include "WorkerWait.h"
#include "app/AppLog.h"
#include "app/AppMessages.h"
#include "app/AtReplyAssembler.h"
#include "app/BinaryReplyCommands.h"
#include "app/ComThread_Process.h"
#include "app/TextTools.h"

namespace {

constexpr DWORD kIdleWait = 500;
constexpr DWORD kEmptyQueueWait = 100;
constexpr DWORD kClosedPortPause = 100;
constexpr DWORD kGatherPollWait = 20;
// Input queued before a command is sent is taken up to this many messages.
constexpr int kStaleMessagesMax = 64;

// One command's reply, gathered until its final result line.
class ReplyGathering : public InputGathering {
 public:
  ReplyGathering(std::string_view command, std::string_view lateCommand) : reply(command, lateCommand) {
    if (CommandExpectsBinaryReply(command)) reply.AcceptBinary();
  }
  CAtReplyAssembler reply;

 protected:
  bool TakeChunk(std::string_view bytes) override { return reply.Take(bytes); }
  DWORD PassWait() const override { return kGatherPollWait; }
};

// What must come before the next command goes: the rest of the answer of a
// command that timed out (up to its final result line) and the end of a line
// that is still coming in. A port quiet for the guard time ends the wait.
class SettleGathering : public InputGathering {
 public:
  SettleGathering(BetweenCommandsInput& between, std::string_view timedOutCommand, std::string_view unfinished)
      : between_(between) {
    if (timedOutCommand.empty()) return;
    late_.emplace(CAtReplyAssembler::LateAnswer(timedOutCommand));
    late_->Take(unfinished);
  }
  // True while the timed-out command's final result line has not come.
  bool LateAnswerPending() const { return late_.has_value(); }
  // Logs what came of the late answer.
  void LogLateAnswer() {
    if (!late_) return;
    late_->Empty();  // an unfinished line is taken out too
    LogRemovedLines(late_->TakeRemoved());
  }

 protected:
  bool TakeChunk(std::string_view bytes) override {
    if (!late_) {
      between_.Take(bytes);
    } else if (late_->Take(bytes)) {
      LogRemovedLines(late_->TakeRemoved());
      between_.Take(late_->Leftover());
      late_.reset();
    }
    return !late_ && !between_.HasUnfinishedLine();
  }
  DWORD PassWait() const override { return ComThread_Process::kLateAnswerGuard; }
  bool QuietPass() override { return true; }

 private:
  BetweenCommandsInput& between_;
  std::optional<CAtReplyAssembler> late_;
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

// Takes what came before the command goes out; false when the port was lost.
bool ComThread_Process::DiscardStaleInput(BetweenCommandsInput& between) {
  MSG msg;
  for (int i = 0; i < kStaleMessagesMax && TakeMessage(msg); ++i) {
    if (msg.message == UM_SERIAL_ERROR) {
      DrainMessages();
      return false;
    }
    if (const std::string_view chunk = ChunkOf(msg); !chunk.empty()) between.Take(chunk);
    Discard(msg);
  }
  return true;
}

void ComThread_Process::RunComAtWorker() {
  int failures = 0;
  // What the port sends between replies, with the line it is sending.
  BetweenCommandsInput between;
  // The last command timed out: before the next one goes, the rest of its
  // answer is awaited (and discarded) until its final result line, or until
  // the port has been quiet for the guard time.
  CStringA timedOutCommand;
  std::string timedOutUnfinished;  // the timed-out reply's line that had not ended
  const auto portLost = [&] {
    AtPortLost();
    between.Clear();
    timedOutCommand = CStringA();
  };
  while (!StopRequested(kComAtWorker)) {
    if (comIdle_.load()) {
      WaitForSingleObject(comWake_, kIdleWait);
      continue;
    }

    MSG msg;
    if (TakeMessage(msg)) {
      if (msg.message == UM_SERIAL_ERROR) {
        portLost();
        continue;
      }
      if (const std::string_view chunk = ChunkOf(msg); !chunk.empty()) between.Take(chunk);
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
      between.Clear();
      timedOutCommand = CStringA();
      Sleep(kClosedPortPause);
      continue;
    }

    // Input that came before this command is not its reply: a late answer,
    // queued chunks, a line still coming in.
    CStringA lateCommand;
    if (!timedOutCommand.IsEmpty()) {
      SettleGathering settle(between, timedOutCommand.str(), timedOutUnfinished);
      const InputGathering::End end = settle.Run(kLateAnswerBound, [this] { return StopRequested(kComAtWorker); });
      if (end == InputGathering::End::kStopped) return;
      settle.LogLateAnswer();
      if (settle.LateAnswerPending()) lateCommand = timedOutCommand;
      timedOutCommand = CStringA();
      timedOutUnfinished.clear();
      if (end == InputGathering::End::kPortError) {
        portLost();
        continue;
      }
    }
    if (!DiscardStaleInput(between)) {
      portLost();
      continue;
    }
    if (between.HasUnfinishedLine()) {
      SettleGathering settle(between, {}, {});
      const InputGathering::End end = settle.Run(kLateAnswerGuard, [this] { return StopRequested(kComAtWorker); });
      if (end == InputGathering::End::kStopped) return;
      if (end == InputGathering::End::kPortError) {
        portLost();
        continue;
      }
    }
    between.Flush();

    if (SendItem(item)) {
      failures = 0;
    } else if (++failures > kMaxSendFailures) {
      atPort_.ClosePort();
      mainAtQueue_.Clear();
      failures = 0;
      PostToOwner(kComAtWorker, UM_TRANSPORT_LOST, kTransportLostAtPort);
    } else if (!atPort_.IsOpen()) {
      // The port went away while the worker waited for the prompt.
      portLost();
    }

    const CStringA sent = CTextTools::GetInstance()->WideToAnsi(item.m_strCommand);
    ReplyGathering gathering(sent.str(), lateCommand.str());
    switch (gathering.Run(kReplyTimeout, [this] { return StopRequested(kComAtWorker); })) {
      case InputGathering::End::kStopped:
        return;
      case InputGathering::End::kPortError:
        portLost();
        break;
      case InputGathering::End::kTimedOut:
        timedOutCommand = sent;
        timedOutUnfinished = gathering.reply.Unfinished();
        break;
      case InputGathering::End::kComplete:
        break;
    }
    CAtReplyAssembler& reply = gathering.reply;
    const bool empty = reply.Empty();
    LogRemovedLines(reply.TakeRemoved());
    between.Take(reply.Leftover());

    if (empty) {
      CAppLog::GetInstance()->WriteA(3, "########  COM NO Recv  #######");
      continue;
    }
    item.m_strResponse = CTextTools::GetInstance()->AnsiToWide(CStringA(reply.Reply()));
    comResultQueue_.Push(item, 0);
  }
}
