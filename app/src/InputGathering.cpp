/*
 * Runs the message loop of a gathering, leaving to the derived class what completes it and how
 * long a pass waits.
 */
#include "InputGathering.h"

#include "WorkerWait.h"

using namespace worker_wait;

InputGathering::End InputGathering::Run(DWORD timeout, const std::function<bool()>& stopRequested) {
  TickSpan span;
  for (;;) {
    if (stopRequested()) return End::kStopped;
    MSG msg;
    const bool took = TakeMessage(msg);
    if (took) {
      if (msg.message == UM_SERIAL_RXSTR) {
        const std::string_view chunk = ChunkOf(msg);
        const bool complete = !chunk.empty() && TakeChunk(chunk);
        ReleaseSerialRx(msg.wParam, msg.lParam);
        if (complete) return End::kComplete;
      } else if (msg.message == UM_SERIAL_ERROR) {
        return End::kPortError;
      } else {
        Discard(msg);
      }
    }
    if (span.Elapsed() > timeout) return End::kTimedOut;
    if (took) continue;
    // The time-out needs more than `timeout` ms, so the wait may reach timeout + 1 but not beyond:
    // 1001 for a time-out of 1000.
    if (!WaitForInput(nullptr, AtMost(PassWait(), span.Left(timeout + 1))) && QuietPass()) return End::kComplete;
  }
}
