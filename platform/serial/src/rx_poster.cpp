/*
 * Copies received bytes to the heap and posts them to a thread's message queue, waiting and
 * retrying while that queue is full. Data and error messages share one posting loop, which reports
 * whether the message went out; the data path uses that result to decide who frees the blocks.
 */
#include "rx_poster.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>

#include "serial/serial_messages.h"
#include "win32/errors.h"
#include "win32/messages.h"
#include "win32/systime.h"

namespace serial::detail {

namespace {

// PostThreadMessage's error for a queue at its limit.
constexpr DWORD kQueueFull = 1816;
// Back-off between retries: 1, 2, 4 ... ms, at most 50 ms each, about one
// second in all.
constexpr DWORD kFirstBackOffMs = 1;
constexpr DWORD kMaxBackOffMs = 50;
constexpr DWORD kTotalBackOffMs = 1000;

}  // namespace

RxPoster::RxPoster(DWORD receiver, UINT portNumber, std::function<bool()> stopping)
    : receiver_(receiver), portNumber_(portNumber), stopping_(std::move(stopping)) {}

bool RxPoster::Post(UINT message, WPARAM wParam, LPARAM lParam, const char* what, std::size_t count) {
  DWORD waited = 0;
  DWORD backOff = kFirstBackOffMs;
  for (;;) {
    if (PostThreadMessageW(receiver_, message, wParam, lParam)) return true;
    const DWORD error = GetLastError();
    if (error != kQueueFull) {
      if (!goneLogged_)
        std::fprintf(stderr, "serial: COM%u: receiving thread %u is gone (error %u); %s discarded\n", portNumber_,
                     receiver_, error, what);
      // Only the first such loss is logged; later messages to a missing thread are dropped
      // silently.
      goneLogged_ = true;
      return false;
    }
    // The waits are 1, 2, 4, 8, 16 and 32 ms (63 in all), then 50 ms each; after 19 of those the
    // sum is 1013, and the next refusal drops the message.
    if (waited >= kTotalBackOffMs || (stopping_ && stopping_())) {
      std::fprintf(stderr, "serial: COM%u: queue of receiving thread %u is full; %s of %zu bytes dropped\n",
                   portNumber_, receiver_, what, count);
      return false;
    }
    Sleep(backOff);
    waited += backOff;
    backOff = std::min(backOff * 2, kMaxBackOffMs);
  }
}

void RxPoster::PostChunk(const char* data, std::size_t count) {
  // The extra byte holds the terminator and is not part of the count sent along.
  char* bytes = new (std::nothrow) char[count + 1];
  auto* info =
      new (std::nothrow) SerialRxInfo{static_cast<std::int32_t>(portNumber_), static_cast<std::int32_t>(count)};
  // Either allocation may have failed alone; deleting a null pointer does nothing.
  if (!bytes || !info) {
    delete[] bytes;
    delete info;
    std::fprintf(stderr, "serial: COM%u: out of memory; %zu bytes dropped\n", portNumber_, count);
    return;
  }
  std::memcpy(bytes, data, count);
  bytes[count] = '\0';
  // Once posted, both blocks have left with the message and must not be touched here.
  if (!Post(UM_SERIAL_RXSTR, reinterpret_cast<WPARAM>(bytes), reinterpret_cast<LPARAM>(info), "data", count))
    ReleaseSerialRx(reinterpret_cast<WPARAM>(bytes), reinterpret_cast<LPARAM>(info));
}

void RxPoster::PostError(DWORD error) {
  Post(UM_SERIAL_ERROR, static_cast<WPARAM>(error), static_cast<LPARAM>(portNumber_), "port error", 0);
}

}  // namespace serial::detail
