// The thread messages the serial kit's reader posts to the receiving thread.
#pragma once

#include <cstdint>

#include "win32/types.h"

// A chunk of received bytes (at most kSerialRxChunkMax per message).
// wParam: a `char*` from new char[count + 1]: the bytes and a terminating zero.
// lParam: a `SerialRxInfo*` from new SerialRxInfo.
// The receiver owns both: free them with ReleaseSerialRx (delete[] and delete).
constexpr UINT UM_SERIAL_RXSTR = 0x477;
// Waiting on or reading the port failed (the module went away). The kit has
// already closed the port when this arrives. wParam: the Win32 error code;
// lParam: the port number. Nothing to free.
constexpr UINT UM_SERIAL_ERROR = 0x471;

constexpr std::int32_t kSerialRxChunkMax = 50000;

struct SerialRxInfo {
  std::int32_t portNumber;
  std::int32_t byteCount;
};

inline void ReleaseSerialRx(WPARAM wParam, LPARAM lParam) {
  delete[] reinterpret_cast<char*>(wParam);
  delete reinterpret_cast<SerialRxInfo*>(lParam);
}
