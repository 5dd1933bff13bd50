// CSerialPort's reader thread: one poll over the tty and the wake flag; input
// is posted to the receiver in chunks, queued output is written in order.
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "errno_mapping.h"
#include "port_shared.h"
#include "rx_poster.h"
#include "serial/SerialPort.h"
#include "serial/serial_messages.h"
#include "tty_writer.h"
#include "win32/errors.h"
#include "win32/threads.h"

namespace serial::detail {

namespace {

struct Session {
  std::shared_ptr<TtyDevice> device;
  std::uint64_t id = 0;
  DWORD receiver = 0;
  UINT portNumber = 0;
  std::size_t piece = 1;
};

// Claims the port for this thread; false when it is closed or has a reader.
bool Claim(PortShared& s, Session& out) {
  std::lock_guard<std::mutex> lock(s.lock);
  if (!s.device || s.readerRunning) return false;
  s.readerRunning = true;
  s.readerThread = GetCurrentThreadId();
  out.device = s.device;
  out.id = s.session;
  out.receiver = s.receiver;
  out.portNumber = s.portNumber;
  out.piece = s.writePiece;
  return true;
}

// Runs until a stop request (returns 0) or the loss of the port (returns the
// Win32 error).
DWORD Serve(PortShared& s, const Session& session, RxPoster& poster) {
  const int fd = session.device->NativeFd();
  std::vector<char> buffer(kSerialRxChunkMax);
  std::string pending;
  for (;;) {
    pollfd p[2] = {{fd, static_cast<short>(POLLIN | (pending.empty() ? 0 : POLLOUT)), 0},
                   {s.wake.fd(), POLLIN, 0}};
    if (::poll(p, 2, -1) < 0) {
      if (errno == EINTR) continue;
      return Win32ErrorFromErrno(errno);
    }
    if (p[0].revents & POLLNVAL) return ERROR_INVALID_HANDLE;
    if (p[1].revents & POLLIN) {
      // Cleared before the queue is taken, so a write queued after this
      // point wakes the next poll.
      s.wake.Clear();
      bool stop;
      {
        std::lock_guard<std::mutex> lock(s.lock);
        if (pending.empty())
          pending.swap(s.queued);
        else
          pending += s.queued;
        s.queued.clear();
        s.inFlight = pending.size();
        stop = s.stopRequested;
      }
      if (stop) {
        // The port is closing: what was queued still goes out, within a bound.
        if (!pending.empty())
          WriteAllWithin(fd, pending, session.piece, FinalWriteBound(*session.device, pending.size()));
        return 0;
      }
    }
    if (p[0].revents & (POLLIN | POLLHUP | POLLERR)) {
      const ssize_t n = ::read(fd, buffer.data(), buffer.size());
      if (n > 0) {
        poster.PostChunk(buffer.data(), static_cast<std::size_t>(n));
      } else if (n == 0) {
        return ERROR_DEVICE_NOT_CONNECTED;  // hung up
      } else if (errno != EAGAIN && errno != EINTR) {
        return IsHangUpErrno(errno) ? ERROR_DEVICE_NOT_CONNECTED : Win32ErrorFromErrno(errno);
      }
    }
    if (!pending.empty() && (p[0].revents & POLLOUT)) {
      DWORD error = 0;
      const WriteOutcome outcome = WriteAvailable(fd, pending, session.piece, error);
      {
        std::lock_guard<std::mutex> lock(s.lock);
        s.inFlight = pending.size();
      }
      s.roomMade.notify_all();
      if (outcome == WriteOutcome::Lost) return error;
    }
  }
}

}  // namespace

}  // namespace serial::detail

DWORD WINAPI CSerialPort::CommThreadEX(LPVOID param) {
  using namespace serial::detail;
  auto* port = static_cast<CSerialPort*>(param);
  if (!port) return 0;
  const std::shared_ptr<PortShared> shared = port->shared_;
  PortShared& s = *shared;
  Session session;
  if (!Claim(s, session)) return 0;

  RxPoster poster(session.receiver, session.portNumber, [&s] { return s.stopRequested.load(); });
  const DWORD lost = Serve(s, session, poster);

  ClosedPort closed;
  bool report = false;
  {
    std::lock_guard<std::mutex> lock(s.lock);
    // A lost port is closed here, before the receiver hears of it, unless a
    // ClosePort is already under way (its caller needs no error message).
    if (lost != 0 && s.session == session.id && !s.stopRequested) {
      closed = DetachPortLocked(s);
      report = true;
    }
  }
  // Every reference this thread holds to the device goes before the reader
  // is seen to have ended: a ClosePort waiting for it then drops the last
  // one, so the tty and its lock are free once the port may be opened again.
  session.device.reset();
  ReleaseClosedPort(closed);
  {
    std::lock_guard<std::mutex> lock(s.lock);
    s.readerRunning = false;
    s.readerThread = 0;
    s.inFlight = 0;
  }
  s.readerEnded.notify_all();
  s.roomMade.notify_all();
  if (report) poster.PostError(lost);
  return 0;
}
