/*
 * Closes a port in two steps: its state is taken out under the lock, then the handle and the
 * device are dropped without it. Also bounds the last write in between.
 */
#include "port_shared.h"

#include <algorithm>

#include "comm_timeouts.h"
#include "win32/detail/kernel_object.h"

namespace serial::detail {

ClosedPort DetachPortLocked(PortShared& s) {
  ClosedPort closed;
  closed.device = std::move(s.device);
  s.device.reset();
  closed.handle = s.handle;
  s.handle = INVALID_HANDLE_VALUE;
  closed.unsent = std::move(s.queued);
  // A moved-from string has an unspecified value, so it is cleared before reuse.
  s.queued.clear();
  s.inFlight = 0;
  s.roomMade.notify_all();  // writers waiting for room fail now
  // A reader compares this with the number it claimed, and so leaves a later session alone.
  ++s.session;
  if (s.published) s.published->store(INVALID_HANDLE_VALUE);
  return closed;
}

void ReleaseClosedPort(ClosedPort& closed) {
  if (closed.handle != INVALID_HANDLE_VALUE) win32::detail::RemoveHandle(closed.handle);
  closed.handle = INVALID_HANDLE_VALUE;
  closed.device.reset();
}

std::chrono::milliseconds FinalWriteBound(const TtyDevice& device, std::size_t bytes) {
  using std::chrono::milliseconds;
  const DWORD count = static_cast<DWORD>(std::min<std::size_t>(bytes, MAXDWORD));
  const auto limit = WriteLimit(device.Timeouts(), count);
  return limit ? std::min(*limit, milliseconds(2000)) : milliseconds(1000);
}

}  // namespace serial::detail
