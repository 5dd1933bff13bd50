/*
 * Wraps the tty's flush, modem-line and queue-length calls as functions that return a bool and
 * leave the cause in errno. Drivers that lack modem lines count as success, so callers need no
 * special case for them.
 */
#include "tty_control.h"

#include <sys/ioctl.h>
#include <termios.h>

#include <cerrno>

#include "win32/comm.h"

namespace serial::detail {

namespace {

// A tty driver without modem-control support answers these.
bool NoModemLines(int error) { return error == ENOTTY || error == EINVAL; }

bool ChangeLine(int fd, int line, bool on) {
  int bits = line;
  // These two requests change only the bits passed in, so setting DTR leaves RTS as it was, and
  // the reverse.
  if (::ioctl(fd, on ? TIOCMBIS : TIOCMBIC, &bits) == 0) return true;
  return NoModemLines(errno);
}

}  // namespace

bool DiscardInput(int fd) { return ::tcflush(fd, TCIFLUSH) == 0; }
bool DiscardOutput(int fd) { return ::tcflush(fd, TCOFLUSH) == 0; }
bool SetDtr(int fd, bool on) { return ChangeLine(fd, TIOCM_DTR, on); }
bool SetRts(int fd, bool on) { return ChangeLine(fd, TIOCM_RTS, on); }

bool ModemStatus(int fd, unsigned& out) {
  int bits = 0;
  // Cleared first, so a tty without modem lines returns true with no line on.
  out = 0;
  if (::ioctl(fd, TIOCMGET, &bits) != 0) return NoModemLines(errno);
  if (bits & TIOCM_CTS) out |= MS_CTS_ON;
  if (bits & TIOCM_DSR) out |= MS_DSR_ON;
  if (bits & TIOCM_RNG) out |= MS_RING_ON;
  if (bits & TIOCM_CAR) out |= MS_RLSD_ON;
  return true;
}

bool InputQueued(int fd, unsigned& bytes) {
  int n = 0;
  if (::ioctl(fd, TIOCINQ, &n) != 0) return false;
  bytes = n > 0 ? static_cast<unsigned>(n) : 0;
  return true;
}

bool OutputQueued(int fd, unsigned& bytes) {
  int n = 0;
  if (::ioctl(fd, TIOCOUTQ, &n) != 0) return false;
  bytes = n > 0 ? static_cast<unsigned>(n) : 0;
  return true;
}

}  // namespace serial::detail
