// T5, the MBIM AT worker. The MBIM transport is not built into this program
// yet: the worker waits for its stop flag.
#include "app/ComThread_Process.h"
#include "win32/systime.h"

namespace {

constexpr DWORD kIdleWait = 300;

}  // namespace

DWORD WINAPI ComThread_Process::MbimAtWorker(LPVOID engine) {
  auto* self = static_cast<ComThread_Process*>(engine);
  const std::shared_ptr<ThreadStopFlags> flags = self->StopFlags();  // held while the worker runs
  self->RunMbimAtWorker();
  self->ClearStopFlag(kMbimAtWorker);
  return 0;
}

void ComThread_Process::RunMbimAtWorker() {
  while (!StopRequested(kMbimAtWorker)) Sleep(kIdleWait);
}
