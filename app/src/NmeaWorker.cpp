// T4, the NMEA worker: parses the NMEA text that the GNSS-port worker gathered
// and hands it to the GNSS information page while that page is shown.
#include <cstdint>
#include <memory>
#include <string>

#include "app/AppMessages.h"
#include "app/AtResultDispatcher.h"
#include "app/ComThread_Process.h"
#include "win32/systime.h"

namespace {

constexpr DWORD kClosedPortWait = 300;
constexpr DWORD kEmptyQueueWait = 80;

}  // namespace

DWORD WINAPI ComThread_Process::NmeaWorker(LPVOID engine) {
  auto* self = static_cast<ComThread_Process*>(engine);
  const std::shared_ptr<ThreadStopFlags> flags = self->StopFlags();  // held while the worker runs
  self->RunNmeaWorker();
  self->nmeaQueue_.Clear();
  self->ClearStopFlag(kNmeaWorker);
  return 0;
}

void ComThread_Process::RunNmeaWorker() {
  // The parser state is large; one per worker, zeroed for every chunk.
  auto parser = std::make_unique<NmeaSentenceParser>();
  while (!StopRequested(kNmeaWorker)) {
    // The GNSS-port worker's news, told in order after the chunks before it.
    if (gnssStoppedNews_.exchange(false)) {
      nmeaQueue_.Clear();  // what is left is of the lost port
      TellNmeaReceivers(&INmeaFixReceiver::NmeaStopped);
    }
    if (gnssReturnedNews_.exchange(false)) TellNmeaReceivers(&INmeaFixReceiver::GnssPortReturned);
    if (!gnssPort_.IsOpen()) {
      nmeaQueue_.Clear();
      Sleep(kClosedPortWait);
      continue;
    }
    CAtRequestItem item;
    if (!nmeaQueue_.PopFront(item)) {
      nmeaQueue_.WaitForItem(kEmptyQueueWait);
      continue;
    }
    parser->Reset();
    const std::string& chunk = item.m_strText1.str();
    parser->Feed(chunk.data(), chunk.size());
    const int shown = CAtResultDispatcher::GetInstance()->GetCurrentPageId();
    if (shown == kGnssInfoPageId) {
      if (INmeaFixReceiver* receiver = nmeaReceiver_.load()) receiver->UpdateNmeaInfo(item.m_strText1, parser->fix);
    } else if (shown == kGnssSatelliteListPageId) {
      if (INmeaFixReceiver* receiver = satelliteListReceiver_.load())
        receiver->UpdateNmeaInfo(item.m_strText1, parser->fix);
    }
  }
}

void ComThread_Process::TellNmeaReceivers(void (INmeaFixReceiver::*news)()) {
  // Both pages hear it whichever is shown: each shows it when it is next shown.
  if (INmeaFixReceiver* receiver = nmeaReceiver_.load()) (receiver->*news)();
  if (INmeaFixReceiver* receiver = satelliteListReceiver_.load()) (receiver->*news)();
}
