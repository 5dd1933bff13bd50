// T2 and T6, the result pumps: the COM and MBIM result queues to the result
// dispatcher.
#include "app/AtResultDispatcher.h"
#include "app/ComThread_Process.h"
#include "app/ResultPump.h"

namespace {

constexpr DWORD kEmptyQueueWait = 30;
constexpr DWORD kMbimIdleWait = 300;

// Passes the pump's calls to the shared dispatcher and keeps no state, so each worker can have its
// own.
class DispatcherRouter : public IResultRouter {
 public:
  void Route(const CAtRequestItem& item) override { CAtResultDispatcher::GetInstance()->Route(item); }
  void Flush() override { CAtResultDispatcher::GetInstance()->FlushPageShow(); }
};

}  // namespace

DWORD WINAPI ComThread_Process::ComResultPump(LPVOID engine) {
  auto* self = static_cast<ComThread_Process*>(engine);
  const std::shared_ptr<ThreadStopFlags> flags = self->StopFlags();  // held while the worker runs
  self->RunResultPump(kComResultPump, self->comResultQueue_);
  return 0;
}

DWORD WINAPI ComThread_Process::MbimResultPump(LPVOID engine) {
  auto* self = static_cast<ComThread_Process*>(engine);
  const std::shared_ptr<ThreadStopFlags> flags = self->StopFlags();  // held while the worker runs
  self->RunResultPump(kMbimResultPump, self->mbimResultQueue_);
  return 0;
}

// Both pump threads run this loop, each on its own queue. The stop flag is cleared last, when the
// worker has finished with the queue.
void ComThread_Process::RunResultPump(Worker worker, CAtRequestQueue& queue) {
  CResultPump pump;
  DispatcherRouter router;
  while (!StopRequested(worker)) {
    // While idle, the MBIM pump leaves its queue untouched and waits for the wake handle, at most
    // 300 ms before it checks the stop flag again.
    if (worker == kMbimResultPump && mbimIdle_.load()) {
      WaitForSingleObject(mbimWake_, kMbimIdleWait);
      continue;
    }
    // PumpOnce has flushed before it reports an empty queue, so this wait holds back no routed
    // item.
    if (!pump.PumpOnce(queue, router)) queue.WaitForItem(kEmptyQueueWait);
  }
  queue.Clear();
  ClearStopFlag(worker);
}
