#include "tty_device.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <optional>

#include "comm_timeouts.h"
#include "dcb_conversion.h"
#include "errno_mapping.h"
#include "line_settings.h"
#include "port_holders.h"
#include "tty_control.h"
#include "tty_node.h"
#include "win32/errors.h"

namespace serial::detail {

namespace {

using Clock = std::chrono::steady_clock;

bool FailWithErrno() {
  SetLastError(Win32ErrorFromErrno(errno));
  return false;
}

// No deadline.
constexpr Clock::time_point kNever = Clock::time_point::max();

Clock::time_point DeadlineAfter(std::optional<std::chrono::milliseconds> limit) {
  return limit ? Clock::now() + *limit : kNever;
}

// Milliseconds for poll until `deadline` (-1: none), rounded up so that a
// wait never ends just before its time.
int PollTimeout(Clock::time_point deadline) {
  if (deadline == kNever) return -1;
  const auto left = deadline - Clock::now();
  if (left <= Clock::duration::zero()) return 0;
  const auto ms = std::chrono::ceil<std::chrono::milliseconds>(left).count();
  return static_cast<int>(std::min<long long>(ms, INT_MAX));
}

enum class WaitResult { Ready, TimedOut, Aborted, Failed };

// Waits until the tty is ready for `events` (or hung up), the deadline
// passes or the abort flag is raised.
WaitResult WaitFor(int fd, short events, const WakeEvent& abort, Clock::time_point deadline) {
  for (;;) {
    pollfd p[2] = {{fd, events, 0}, {abort.fd(), POLLIN, 0}};
    const int n = ::poll(p, abort.ok() ? 2 : 1, PollTimeout(deadline));
    if (n < 0) {
      if (errno == EINTR) continue;
      return WaitResult::Failed;
    }
    if (abort.ok() && (p[1].revents & POLLIN)) return WaitResult::Aborted;
    if (p[0].revents) return WaitResult::Ready;
    if (deadline != kNever && Clock::now() >= deadline) return WaitResult::TimedOut;
  }
}

}  // namespace

std::shared_ptr<TtyDevice> TtyDevice::Open(const std::string& path) {
  // Only a terminal device or a WWAN port is taken as a port, whatever the
  // table names.
  SetPortOpenProblem({});
  const NodeKind kind = PortNodeKind(path);
  if (kind == NodeKind::kNone) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return nullptr;
  }
  const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    if (errno == EACCES || errno == EPERM) SetPortOpenProblem(NoPermissionText(path));
    FailWithErrno();
    return nullptr;
  }
  struct stat st {};
  // The node may have been replaced since it was looked at.
  const bool tty = ::isatty(fd) != 0;
  if (::fstat(fd, &st) != 0 || !S_ISCHR(st.st_mode) || (!tty && kind != NodeKind::kWwanPort)) {
    ::close(fd);
    SetLastError(ERROR_FILE_NOT_FOUND);
    return nullptr;
  }
  // A COM port has one opener at a time; the lock is dropped with the
  // descriptor, also when a process dies.
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    const int error = errno;
    ::close(fd);
    if (error == EWOULDBLOCK) {
      if (const auto lockers = LockHoldersOf(path); !lockers.empty()) SetPortOpenProblem(HeldByText(path, lockers));
    }
    SetLastError(error == EWOULDBLOCK ? ERROR_ACCESS_DENIED : Win32ErrorFromErrno(error));
    return nullptr;
  }
  // A real port that another program (a modem manager, a terminal) has
  // open cannot be shared: what it reads would be lost to the workbench. A
  // pty is the simulated module's, which keeps its own end open.
  if (!IsPtySlave(st)) {
    if (const auto holders = HoldersOf(path); !holders.empty()) {
      ::close(fd);
      SetPortOpenProblem(HeldByText(path, holders));
      SetLastError(ERROR_ACCESS_DENIED);
      return nullptr;
    }
  }
  if (tty && !MakeRaw(fd)) {
    const int error = errno;
    ::close(fd);
    SetLastError(Win32ErrorFromErrno(error));
    return nullptr;
  }
  auto device = std::make_shared<TtyDevice>(fd, path, tty);
  if (!device->readAbort_.ok() || !device->writeAbort_.ok()) {
    SetLastError(ERROR_TOO_MANY_OPEN_FILES);
    return nullptr;
  }
  return device;
}

TtyDevice::TtyDevice(int fd, std::string path, bool lineSettings)
    : fd_(fd), path_(std::move(path)), lineSettings_(lineSettings), dcb_(DefaultDcb()) {
  LineSettings line;
  if (lineSettings_ && ReadLineSettings(fd_, line)) dcb_ = ToDcb(line, dcb_);
}

TtyDevice::~TtyDevice() { ::close(fd_); }

bool TtyDevice::Read(void* buffer, DWORD size, DWORD* read) {
  if (read) *read = 0;
  if (size == 0) return true;
  if (!buffer) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return false;
  }
  std::lock_guard<std::mutex> one(readLock_);
  readAbort_.Clear();  // an abort before this read began is not for it
  const ReadPlan plan = PlanRead(Timeouts(), size);
  auto* out = static_cast<char*>(buffer);
  DWORD got = 0;
  const Clock::time_point end = DeadlineAfter(plan.total);
  Clock::time_point gapEnd = kNever;

  for (;;) {
    const ssize_t n = ::read(fd_, out + got, size - got);
    if (n > 0) {
      got += static_cast<DWORD>(n);
      if (got == size) break;
      if (plan.interval) gapEnd = Clock::now() + *plan.interval;
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n == 0 || IsHangUpErrno(errno)) {
      if (got > 0) break;
      SetLastError(ERROR_DEVICE_NOT_CONNECTED);
      return false;
    }
    if (errno != EAGAIN) {
      if (read) *read = got;
      return FailWithErrno();
    }
    // Nothing waiting.
    if (plan.returnAtOnce || (plan.returnOnFirstByte && got > 0)) break;
    const Clock::time_point deadline = std::min(end, gapEnd);
    if (deadline != kNever && Clock::now() >= deadline) break;
    const WaitResult w = WaitFor(fd_, POLLIN, readAbort_, deadline);
    if (w == WaitResult::TimedOut) break;
    if (w == WaitResult::Aborted || w == WaitResult::Failed) {
      if (read) *read = got;
      SetLastError(w == WaitResult::Aborted ? ERROR_OPERATION_ABORTED : Win32ErrorFromErrno(errno));
      return false;
    }
  }
  if (read) *read = got;
  return true;
}

bool TtyDevice::Write(const void* buffer, DWORD size, DWORD* written) {
  if (written) *written = 0;
  if (size == 0) return true;
  if (!buffer) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return false;
  }
  std::lock_guard<std::mutex> one(writeLock_);
  writeAbort_.Clear();
  const Clock::time_point deadline = DeadlineAfter(WriteLimit(Timeouts(), size));
  const auto* in = static_cast<const char*>(buffer);
  DWORD done = 0;
  while (done < size) {
    const ssize_t n = ::write(fd_, in + done, size - done);
    if (n > 0) {
      done += static_cast<DWORD>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno != EAGAIN) {
      if (written) *written = done;
      return FailWithErrno();
    }
    const WaitResult w = WaitFor(fd_, POLLOUT, writeAbort_, deadline);
    if (w == WaitResult::TimedOut) break;  // a write time-out is a success with fewer bytes
    if (w == WaitResult::Aborted || w == WaitResult::Failed) {
      if (written) *written = done;
      SetLastError(w == WaitResult::Aborted ? ERROR_OPERATION_ABORTED : Win32ErrorFromErrno(errno));
      return false;
    }
  }
  if (written) *written = done;
  return true;
}

bool TtyDevice::GetState(DCB& out) {
  std::lock_guard<std::mutex> lock(stateLock_);
  // The settings as last set: some ttys hold less than they are given (a
  // pty is always eight bits without parity). Asking the tty still tells
  // whether the port is there.
  LineSettings line;
  if (lineSettings_ && !ReadLineSettings(fd_, line)) return FailWithErrno();
  out = dcb_;
  return true;
}

bool TtyDevice::SetState(const DCB& dcb) {
  if (!IsValidDcb(dcb)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return false;
  }
  std::lock_guard<std::mutex> lock(stateLock_);
  if (!lineSettings_) {
    dcb_ = dcb;
    dcb_.DCBlength = sizeof(DCB);
    return true;
  }
  if (!ApplyLineSettings(fd_, ToLineSettings(dcb))) return FailWithErrno();
  // The tty cannot hand the DTR line to DSR handshaking: it stays raised.
  if (!SetDtr(fd_, dcb.fDtrControl != DTR_CONTROL_DISABLE)) return FailWithErrno();
  // With handshaking the kernel drives RTS itself.
  if (dcb.fRtsControl != RTS_CONTROL_HANDSHAKE && !SetRts(fd_, dcb.fRtsControl != RTS_CONTROL_DISABLE))
    return FailWithErrno();
  dcb_ = dcb;
  dcb_.DCBlength = sizeof(DCB);
  return true;
}

COMMTIMEOUTS TtyDevice::Timeouts() const {
  std::lock_guard<std::mutex> lock(stateLock_);
  return timeouts_;
}

void TtyDevice::SetTimeouts(const COMMTIMEOUTS& timeouts) {
  std::lock_guard<std::mutex> lock(stateLock_);
  timeouts_ = timeouts;
}

bool TtyDevice::Purge(DWORD flags) {
  if (flags & ~(PURGE_TXABORT | PURGE_RXABORT | PURGE_TXCLEAR | PURGE_RXCLEAR)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return false;
  }
  if (flags & PURGE_RXABORT) readAbort_.Signal();
  if (flags & PURGE_TXABORT) writeAbort_.Signal();
  if (!lineSettings_) {
    // No queues to flush: what is waiting to be read is read and dropped;
    // what was written has gone to the device already.
    if (flags & PURGE_RXCLEAR) DropWaitingInput();
    return true;
  }
  if ((flags & PURGE_RXCLEAR) && !DiscardInput(fd_)) return FailWithErrno();
  if ((flags & PURGE_TXCLEAR) && !DiscardOutput(fd_)) return FailWithErrno();
  return true;
}

bool TtyDevice::Escape(DWORD function) {
  bool ok;
  switch (function) {
    case SETDTR:
      ok = SetDtr(fd_, true);
      break;
    case CLRDTR:
      ok = SetDtr(fd_, false);
      break;
    case SETRTS:
      ok = SetRts(fd_, true);
      break;
    case CLRRTS:
      ok = SetRts(fd_, false);
      break;
    default:
      SetLastError(ERROR_INVALID_PARAMETER);
      return false;
  }
  return ok || FailWithErrno();
}

void TtyDevice::DropWaitingInput() {
  // A read in progress takes what is waiting itself.
  std::unique_lock<std::mutex> one(readLock_, std::try_to_lock);
  if (!one.owns_lock()) return;
  char buf[4096];
  // Bounded: a device that keeps sending is not read for ever.
  for (int i = 0; i < 64; ++i) {
    const ssize_t n = ::read(fd_, buf, sizeof buf);
    if (n <= 0 && !(n < 0 && errno == EINTR)) break;
  }
}

bool TtyDevice::QueueStatus(COMSTAT& status) {
  status = COMSTAT{};
  unsigned in = 0, out = 0;
  if (!lineSettings_) return true;  // a WWAN port tells no queue lengths
  if (!InputQueued(fd_, in) || !OutputQueued(fd_, out)) return FailWithErrno();
  status.cbInQue = in;
  status.cbOutQue = out;
  return true;
}

bool TtyDevice::ModemLines(DWORD& status) {
  unsigned bits = 0;
  if (!ModemStatus(fd_, bits)) return FailWithErrno();
  status = bits;
  return true;
}

}  // namespace serial::detail
