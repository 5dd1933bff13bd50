// What the engine's workers share for waiting: their thread message queue,
// bounded waits that end as soon as input arrives, and tick-count spans.
#pragma once

#include <algorithm>
#include <string_view>

#include "serial/serial_messages.h"
#include "win32/messages.h"
#include "win32/sync.h"
#include "win32/systime.h"
#include "win32/types.h"

namespace worker_wait {

// Takes the next thread message, if one is queued.
inline bool TakeMessage(MSG& msg) { return PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE) != FALSE; }

// The bytes a UM_SERIAL_RXSTR message carries (empty for any other message).
inline std::string_view ChunkOf(const MSG& msg) {
  if (msg.message != UM_SERIAL_RXSTR) return {};
  const auto* info = reinterpret_cast<const SerialRxInfo*>(msg.lParam);
  const char* bytes = reinterpret_cast<const char*>(msg.wParam);
  if (!bytes || !info || info->byteCount <= 0) return {};
  return std::string_view(bytes, static_cast<std::size_t>(info->byteCount));
}

// Frees what a message that is not used carries.
inline void Discard(const MSG& msg) {
  if (msg.message == UM_SERIAL_RXSTR) ReleaseSerialRx(msg.wParam, msg.lParam);
}

// Frees every message still queued for the calling thread.
inline void DrainMessages() {
  MSG msg;
  while (TakeMessage(msg)) Discard(msg);
}

// Waits up to `milliseconds` for a thread message or for `handle` (null: a
// message only). True when something came, false after the full time.
inline bool WaitForInput(HANDLE handle, DWORD milliseconds) {
  const DWORD count = handle ? 1 : 0;
  const DWORD r = MsgWaitForMultipleObjects(count, handle ? &handle : nullptr, FALSE, milliseconds, QS_ALLINPUT);
  return r != WAIT_TIMEOUT && r != WAIT_FAILED;
}

// Milliseconds since the span began; a tick count that went backwards starts
// the span again.
class TickSpan {
 public:
  TickSpan() : start_(GetTickCount()) {}
  DWORD Elapsed() {
    const DWORD now = GetTickCount();
    if (now < start_) start_ = now;
    return now - start_;
  }
  // What is left of `limit` (at least 1, so that a wait still looks once).
  DWORD Left(DWORD limit) {
    const DWORD spent = Elapsed();
    return spent >= limit ? 1 : limit - spent;
  }

 private:
  DWORD start_;
};

inline DWORD AtMost(DWORD a, DWORD b) { return std::min(a, b); }

}  // namespace worker_wait
