// The entries of the mode switch. Opening a handle, installing its callbacks
// and the first prepare step stay in the library; from the connect on, every
// step is a request to the target on the META port.
#include <cstring>

#include "meta_entries.h"
#include "meta_handles.h"

namespace metacore::entries {

namespace {

// The connect's handshake: how long the target may take to answer it.
constexpr int kConnectTimeoutMs = 3000;
// The release tells the target the session ends; it does not wait long.
constexpr int kReleaseTimeoutMs = 500;

int Step(int h, std::uint32_t ordinal, int timeoutMs, const Bytes& payload = {}) {
  Bytes answer;
  return CallTarget(h, ordinal, payload, timeoutMs, answer, 0);
}

int TimedStep(int h, std::uint32_t ordinal, int timeoutMs, int arg) {
  if (timeoutMs < 0) return kInvalidArgument;
  return Step(h, ordinal, timeoutMs,
              PayloadWriter().U32(static_cast<std::uint32_t>(timeoutMs)).I32(arg).Take());
}

}  // namespace

int OpenHandle(int* handle, int /*mode*/) {
  if (!handle) return kInvalidArgument;
  const int h = OpenSession();
  if (h < 0) return kNoFreeHandle;
  *handle = h;
  return kOk;
}

int SetStatusCallback(int h, StatusCallback callback, int, int, int, int, int, int) {
  const auto s = FindSession(h);
  if (!s || h == 0) return kInvalidHandle;
  std::lock_guard<std::mutex> guard(s->callLock);
  s->status = callback;
  return kOk;
}

int SetSecondCallback(int h, SecondCallback callback, int) {
  const auto s = FindSession(h);
  if (!s || h == 0) return kInvalidHandle;
  std::lock_guard<std::mutex> guard(s->callLock);
  s->second = callback;
  return kOk;
}

int ModeStep(int h) {
  const auto s = FindSession(h);
  if (!s) return kInvalidHandle;
  {
    std::lock_guard<std::mutex> guard(s->callLock);
    if (!s->link) {
      s->prepared = true;  // before the connect: readies the handle
      return kOk;
    }
  }
  return Step(h, kModeStep, kDefaultTimeoutMs);
}

int Connect(int h, const void* request, int requestSize, int* stopFlag, void* report) {
  if (!request || requestSize != kConnectRequestSize) return kInvalidArgument;
  const auto s = FindSession(h);
  if (!s || h == 0) return kInvalidHandle;
  std::lock_guard<std::mutex> guard(s->callLock);
  if (!s->prepared) return kNotPrepared;
  if (s->link) return kInvalidArgument;  // connected already
  const auto* req = static_cast<const std::uint8_t*>(request);
  const auto comNumber = static_cast<int>(GetU32(req + kConnectPortOffset));
  std::unique_ptr<MetaLink> link = MetaLink::Open(comNumber);
  if (!link) return kPortUnavailable;
  Frame answer;
  const int r =
      link->Call(kConnect, Bytes(req, req + kConnectRequestSize), kConnectTimeoutMs, answer, stopFlag);
  if (r != kOk) return r;
  if (s->status) s->status(answer.status == 0 ? 6 : 7);
  if (answer.status != 0) return answer.status;
  if (answer.payload.size() != static_cast<std::size_t>(kConnectReportSize)) return kBadAnswer;
  if (report) std::memcpy(report, answer.payload.data(), kConnectReportSize);
  s->link = std::move(link);
  MarkConnected(h);
  return kOk;
}

int WaitStep(int h, int timeoutMs, int arg) { return TimedStep(h, kWaitStep, timeoutMs, arg); }

int ReadyStep(int h, int timeoutMs, int arg) { return TimedStep(h, kReadyStep, timeoutMs, arg); }

int FirstLeaveStep(int h) { return Step(h, kFirstLeaveStep, kDefaultTimeoutMs); }

int LeaveStep(int h) { return Step(h, kLeaveStep, kDefaultTimeoutMs); }

int ReleaseHandle(int* handle) {
  if (!handle) return kInvalidArgument;
  const int h = *handle;
  if (h <= 0 || !FindSession(h)) return kInvalidHandle;
  Step(h, kReleaseHandle, kReleaseTimeoutMs);  // a target that is gone already changes nothing
  CloseSession(h);
  *handle = -1;
  return kOk;
}

int LastLeaveStep() { return kOk; }

int IsSupported(int h, int timeoutMs, const char* name) {
  if (!name || timeoutMs < 0) return kInvalidArgument;
  return Step(h, kIsSupported, timeoutMs,
              PayloadWriter().U32(static_cast<std::uint32_t>(timeoutMs)).Text(name).Take());
}

}  // namespace metacore::entries
