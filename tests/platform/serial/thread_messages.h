// Receiving the serial kit's thread messages on the test thread, with bounds.
#pragma once

#include <chrono>
#include <string>
#include <string_view>
#include <vector>

#include "serial/serial_messages.h"
#include "win32/messages.h"
#include "win32/systime.h"

namespace serial_test {

// The next thread message within the bound.
inline bool NextMessage(MSG& msg, std::chrono::milliseconds bound) {
  const auto deadline = std::chrono::steady_clock::now() + bound;
  for (;;) {
    if (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) return true;
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return false;
    MsgWaitForMultipleObjects(0, nullptr, FALSE, static_cast<DWORD>(left.count()), QS_ALLINPUT);
  }
}

struct Received {
  std::string data;
  std::vector<int> counts;  // byte count of each chunk, in order
  int errors = 0;
  int badChunks = 0;  // chunks whose record, count or terminator was wrong
};

// Takes the kit's messages until `done` holds or the bound passes; chunks are
// checked, appended and freed.
template <class Done>
Received Gather(UINT portNumber, std::chrono::milliseconds bound, Done done) {
  Received r;
  const auto deadline = std::chrono::steady_clock::now() + bound;
  while (!done(r)) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    MSG msg;
    if (left.count() <= 0 || !NextMessage(msg, left)) break;
    if (msg.message == UM_SERIAL_RXSTR) {
      const char* bytes = reinterpret_cast<const char*>(msg.wParam);
      const auto* info = reinterpret_cast<const SerialRxInfo*>(msg.lParam);
      if (!bytes || !info || info->portNumber != static_cast<std::int32_t>(portNumber) || info->byteCount <= 0 ||
          info->byteCount > kSerialRxChunkMax || bytes[info->byteCount] != '\0') {
        ++r.badChunks;
      } else {
        r.data.append(bytes, static_cast<std::size_t>(info->byteCount));
        r.counts.push_back(info->byteCount);
      }
      ReleaseSerialRx(msg.wParam, msg.lParam);
    } else if (msg.message == UM_SERIAL_ERROR) {
      ++r.errors;
    }
  }
  return r;
}

inline Received GatherUntil(UINT portNumber, std::string_view text, std::chrono::milliseconds bound) {
  return Gather(portNumber, bound, [&](const Received& r) { return r.data.find(text) != std::string::npos; });
}

inline Received GatherFor(UINT portNumber, std::chrono::milliseconds bound) {
  return Gather(portNumber, bound, [](const Received&) { return false; });
}

}  // namespace serial_test
