// T3, the GNSS-port worker: sends the GNSS-port queue's commands and gathers
// what the port sends (replies and the NMEA stream) until it goes quiet.
#include <string>

#include "InputGathering.h"
#include "WorkerWait.h"
#include "app/AppLog.h"
#include "app/AppMessages.h"
#include "app/ComThread_Process.h"
#include "app/GnssReplySplit.h"
#include "app/PortDiscovery.h"

namespace {

constexpr DWORD kClosedPortWait = 300;
// Before the first chunk the gathering looks at the stop flag this often.
constexpr DWORD kFirstChunkPollWait = 50;
constexpr const wchar_t* kGnssPowerOff = L"at+gtgpspower=0\n";

// What the GNSS port sends after a command (or on its own), gathered until
// the port has been quiet for kGnssQuietPasses passes once data came.
class GnssGathering : public InputGathering {
 public:
  std::string reply;

 protected:
  bool TakeChunk(std::string_view bytes) override {
    reply.append(bytes);
    dataArrived_ = true;
    return false;
  }
  DWORD PassWait() const override {
    return dataArrived_ ? ComThread_Process::kGnssQuietPass : kFirstChunkPollWait;
  }
  // A pass with a chunk neither resets nor raises the quiet count.
  bool QuietPass() override { return dataArrived_ && ++quietPasses_ >= ComThread_Process::kGnssQuietPasses; }

 private:
  bool dataArrived_ = false;
  int quietPasses_ = 0;
};

}  // namespace

using namespace worker_wait;

DWORD WINAPI ComThread_Process::GnssPortWorker(LPVOID engine) {
  auto* self = static_cast<ComThread_Process*>(engine);
  const std::shared_ptr<ThreadStopFlags> flags = self->StopFlags();  // held while the worker runs
  self->RunGnssPortWorker();
  self->gnssPortQueue_.Clear();
  if (self->gnssPort_.IsOpen()) self->WriteCommand(self->gnssPort_, kGnssPowerOff);
  self->gnssPort_.ClosePort();
  DrainMessages();
  self->ClearStopFlag(kGnssPortWorker);
  return 0;
}

void ComThread_Process::GnssPortLost() {
  WriteCommand(gnssPort_, kGnssPowerOff);
  gnssPort_.ClosePort();
  gnssPortQueue_.Clear();
  CAppLog::GetInstance()->WriteA(1, "GNSS port lost: no NMEA data until it returns");
  gnssReopen_.store(true);
  gnssStoppedNews_.store(true);
  PostToOwner(kGnssPortWorker, UM_TRANSPORT_LOST, kTransportLostGnssPort);
}

bool ComThread_Process::GnssRowStillPresent(int& seenNumber) {
  int number = 0;
  const int found = SearchCommPortQuietly(L"GNSS", &number);
  // A device table that cannot be read says nothing about the port.
  if (found != 0 && found != 1) return true;
  const int open = gnssPortNumber_.load();
  if (found == 1 && number == open) {
    seenNumber = open;
    return true;
  }
  // Only a port once seen listed as the GNSS port can be seen to leave: one
  // opened by its number alone is not watched.
  return seenNumber != open;
}

bool ComThread_Process::ReopenGnssPort() {
  int number = 0;
  if (SearchCommPortQuietly(L"GNSS", &number) != 1) return false;
  if (TryOpenPort(number, &threads_[kGnssPortWorker].threadId, gnssPort_) != nullptr) return false;
  CStringA line;
  line.Format("GNSS port back on COM%d", number);
  CAppLog::GetInstance()->WriteA(1, line.GetString());
  gnssReopen_.store(false);
  gnssReturnedNews_.store(true);
  return true;
}

void ComThread_Process::RunGnssPortWorker() {
  TickSpan sinceRowCheck;
  int seenRow = 0;  // the COM number the open port was seen listed with
  for (;;) {
    if (StopRequested(kGnssPortWorker)) return;
    if (!gnssPort_.IsOpen()) {
      gnssPortQueue_.Clear();
      seenRow = 0;
      // A lost port comes back on its own once the module lists it again.
      if (!gnssReopen_.load() || !ReopenGnssPort()) {
        Sleep(kClosedPortWait);
        continue;
      }
      sinceRowCheck = TickSpan();
    }
    // A port whose row left the device table is gone even when its node
    // still answers.
    if (sinceRowCheck.Elapsed() >= kGnssRowCheckInterval) {
      sinceRowCheck = TickSpan();
      if (!GnssRowStillPresent(seenRow)) {
        GnssPortLost();
        continue;
      }
    }

    // Without a command the port's own data (the NMEA stream) is gathered
    // into an empty item.
    CAtRequestItem item;
    if (gnssPortQueue_.PopFront(item) && !WriteCommand(gnssPort_, item.m_strCommand)) {
      gnssPortQueue_.Clear();
      continue;
    }

    GnssGathering gathering;
    const InputGathering::End end =
        gathering.Run(kGnssGatherTimeout, [this] { return StopRequested(kGnssPortWorker); });
    if (end == InputGathering::End::kStopped) return;
    const std::string& reply = gathering.reply;
    SplitGnssReply(reply, item);
    if (!item.m_strResponse.IsEmpty()) comResultQueue_.Push(item, 0);
    if (!item.m_strText1.IsEmpty()) nmeaQueue_.Push(item, 0);
    // The loss is told after what the port sent before it, so that the pages
    // hear of it after its last chunk.
    if (end == InputGathering::End::kPortError) GnssPortLost();
  }
}
