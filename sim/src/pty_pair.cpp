/*
 * Opens a pseudo-terminal pair in raw mode and owns both descriptors until Close or destruction.
 * Open drops any earlier pair first, and on failure it turns errno into text before Close, whose
 * own calls could change it.
 */
#include "sim/pty_pair.h"

#include <fcntl.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace sim {

namespace {

bool MakeRaw(int fd) {
  termios t{};
  if (::tcgetattr(fd, &t) != 0) return false;
  ::cfmakeraw(&t);
  ::cfsetispeed(&t, B115200);
  ::cfsetospeed(&t, B115200);
  return ::tcsetattr(fd, TCSANOW, &t) == 0;
}

std::string Reason(const char* what) { return std::string(what) + ": " + std::strerror(errno); }

}  // namespace

PtyPair::~PtyPair() { Close(); }

bool PtyPair::Open(std::string& error) {
  Close();
  master_ = ::posix_openpt(O_RDWR | O_NOCTTY);
  if (master_ < 0) {
    error = Reason("posix_openpt");
    return false;
  }
  char name[128];
  if (::grantpt(master_) != 0 || ::unlockpt(master_) != 0 || ::ptsname_r(master_, name, sizeof name) != 0) {
    error = Reason("pty set-up");
    Close();
    return false;
  }
  slavePath_ = name;
  // While this end stays open, a program that closes the slave does not hang up the master.
  slave_ = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (slave_ < 0) {
    error = Reason("open slave");
    Close();
    return false;
  }
  if (!MakeRaw(slave_) || !MakeRaw(master_)) {
    error = Reason("raw mode");
    Close();
    return false;
  }
  // With O_NONBLOCK a full or empty buffer gives EAGAIN instead of stalling the caller.
  const int flags = ::fcntl(master_, F_GETFL);
  if (flags < 0 || ::fcntl(master_, F_SETFL, flags | O_NONBLOCK) != 0 || ::fcntl(master_, F_SETFD, FD_CLOEXEC) != 0) {
    error = Reason("fcntl");
    Close();
    return false;
  }
  return true;
}

void PtyPair::Close() {
  if (slave_ >= 0) ::close(slave_);
  if (master_ >= 0) ::close(master_);
  // The -1 marks make a second Close harmless.
  slave_ = master_ = -1;
  slavePath_.clear();
}

}  // namespace sim
