// The state of a CSerialPort that its callers' threads share with its reader
// thread. Everything is guarded by `lock` unless marked otherwise.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "tty_device.h"
#include "wake_event.h"
#include "win32/types.h"

namespace serial::detail {

struct PortShared {
  std::mutex lock;
  std::condition_variable readerEnded;

  std::shared_ptr<TtyDevice> device;     // null while the port is closed
  HANDLE handle = INVALID_HANDLE_VALUE;  // the handle-table entry of `device`
  std::atomic<HANDLE>* published = nullptr;  // the port object's m_hComm; null once it is gone
  std::uint64_t session = 0;             // raised by every open and close
  DWORD receiver = 0;
  UINT portNumber = 0;
  std::size_t writePiece = 1024;
  std::string queued;  // bytes from WriteToPort not yet taken by the reader
  std::size_t inFlight = 0;  // bytes the reader has taken but not yet written
  std::condition_variable roomMade;  // the reader wrote some, or the port closed

  bool readerRunning = false;
  DWORD readerThread = 0;
  std::atomic<bool> stopRequested{false};  // set under `lock`, read anywhere

  WakeEvent wake;  // WriteToPort and ClosePort wake the reader through it
};

// Takes the open port out of `s` (with `s.lock` held): the port reads as
// closed from here on. The caller drops the handle and the device after
// unlocking.
struct ClosedPort {
  std::shared_ptr<TtyDevice> device;
  HANDLE handle = INVALID_HANDLE_VALUE;
  std::string unsent;
};
ClosedPort DetachPortLocked(PortShared& s);
// Drops the handle-table entry; the descriptor closes with the last user.
void ReleaseClosedPort(ClosedPort& closed);

// How long a closing port may spend handing its last queued bytes to the
// tty: the port's write time-out for that many bytes, 1000 ms when it has
// none, never more than 2000 ms.
std::chrono::milliseconds FinalWriteBound(const TtyDevice& device, std::size_t bytes);

}  // namespace serial::detail
