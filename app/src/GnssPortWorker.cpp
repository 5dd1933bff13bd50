// T3, the GNSS-port worker: sends the GNSS-port queue's commands and gathers
// what the port sends (replies and the NMEA stream) until it goes quiet.
#include <string>

#include "WorkerWait.h"
#include "app/AppMessages.h"
#include "app/ComThread_Process.h"
#include "app/GnssReplySplit.h"

namespace {

constexpr DWORD kClosedPortWait = 300;
// Before the first chunk the gathering looks at the stop flag this often.
constexpr DWORD kFirstChunkPollWait = 50;
constexpr const wchar_t* kGnssPowerOff = L"at+gtgpspower=0\n";

}  // namespace

using namespace worker_wait;

DWORD WINAPI ComThread_Process::GnssPortWorker(LPVOID engine) {
  auto* self = static_cast<ComThread_Process*>(engine);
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
  PostToOwner(kGnssPortWorker, UM_TRANSPORT_LOST, kTransportLostGnssPort);
}

void ComThread_Process::RunGnssPortWorker() {
  for (;;) {
    if (StopRequested(kGnssPortWorker)) return;
    if (!gnssPort_.IsOpen()) {
      gnssPortQueue_.Clear();
      Sleep(kClosedPortWait);
      continue;
    }

    // Without a command the port's own data (the NMEA stream) is gathered
    // into an empty item.
    CAtRequestItem item;
    if (gnssPortQueue_.PopFront(item) && !WriteCommand(gnssPort_, item.m_strCommand)) {
      gnssPortQueue_.Clear();
      continue;
    }

    std::string reply;
    TickSpan span;
    int quietPasses = 0;
    bool dataArrived = false;
    for (;;) {
      if (StopRequested(kGnssPortWorker)) return;
      MSG msg;
      const bool took = TakeMessage(msg);
      if (took) {
        if (msg.message == UM_SERIAL_RXSTR) {
          const auto* info = reinterpret_cast<const SerialRxInfo*>(msg.lParam);
          if (msg.wParam && info && info->byteCount > 0)
            reply.append(reinterpret_cast<const char*>(msg.wParam), static_cast<std::size_t>(info->byteCount));
          ReleaseSerialRx(msg.wParam, msg.lParam);
          dataArrived = true;
        } else if (msg.message == UM_SERIAL_ERROR) {
          GnssPortLost();
          break;
        } else {
          Discard(msg);
        }
      }
      if (span.Elapsed() > kGnssGatherTimeout) break;
      if (took) continue;
      if (dataArrived) {
        // A quiet pass: nothing new for a whole pass time.
        if (!WaitForInput(nullptr, AtMost(kGnssQuietPass, span.Left(kGnssGatherTimeout + 1))) &&
            ++quietPasses >= kGnssQuietPasses)
          break;
      } else {
        WaitForInput(nullptr, AtMost(kFirstChunkPollWait, span.Left(kGnssGatherTimeout + 1)));
      }
    }

    SplitGnssReply(reply, item);
    if (!item.m_strResponse.IsEmpty()) comResultQueue_.Push(item, 0);
    if (!item.m_strText1.IsEmpty()) nmeaQueue_.Push(item, 0);
  }
}
