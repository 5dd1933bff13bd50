/*
 * Turns SIGTERM and SIGINT into a byte on a non-blocking pipe, so that code watching the read end
 * can stop in normal context. The write end is global because a signal handler gets no user
 * pointer.
 */
#include "sim/stop_signals.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>

namespace sim {

namespace {

int g_writeFd = -1;

void OnStopSignal(int) {
  // write may change errno under the interrupted code, so it is put back.
  const int saved = errno;
  const char c = 1;
  [[maybe_unused]] const ssize_t n = ::write(g_writeFd, &c, 1);
  errno = saved;
}

}  // namespace

StopSignals::StopSignals() {
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) return;
  readFd_ = fds[0];
  g_writeFd = fds[1];

  struct sigaction sa {};
  sa.sa_handler = OnStopSignal;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = SA_RESTART;
  ::sigaction(SIGTERM, &sa, nullptr);
  ::sigaction(SIGINT, &sa, nullptr);
  ::signal(SIGPIPE, SIG_IGN);
}

// The default actions return before the pipe closes, so the handler cannot write to a closed
// descriptor.
StopSignals::~StopSignals() {
  ::signal(SIGTERM, SIG_DFL);
  ::signal(SIGINT, SIG_DFL);
  if (readFd_ >= 0) ::close(readFd_);
  if (g_writeFd >= 0) ::close(g_writeFd);
  readFd_ = g_writeFd = -1;
}

}  // namespace sim
