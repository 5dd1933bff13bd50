/*
 * Turns SIGINT and SIGTERM into a WM_SYSCOMMAND close posted to a window. The handler only writes
 * a byte to a pipe; a watcher thread polls that pipe and posts the message, since few calls are
 * allowed inside a signal handler. A second pipe lets the destructor end the thread. The write end
 * is shared by the whole process, so only one instance may live at a time.
 */
#include "orvessa/CloseSignals.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

#include "app/AppLog.h"
#include "win32/window.h"

namespace {

// The write end of the signal pipe; the handler only writes a byte to it.
std::atomic<int> g_signalWriteFd{-1};

void OnCloseSignal(int) {
  const int saved = errno;
  const char c = 1;
  const int fd = g_signalWriteFd.load();
  if (fd >= 0) [[maybe_unused]] const ssize_t n = ::write(fd, &c, 1);
  errno = saved;
}

}  // namespace

CCloseSignals::CCloseSignals(HWND window) : m_hWnd(window) {
  int fds[2];
  // Non-blocking, so a full pipe cannot hang the handler and the draining read in Watch ends once
  // the pipe is empty.
  if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) return;
  if (::pipe2(m_stopFd, O_CLOEXEC) != 0) {
    ::close(fds[0]);
    ::close(fds[1]);
    m_stopFd[0] = m_stopFd[1] = -1;
    return;
  }
  m_readFd = fds[0];
  // Stored before the handlers are installed, so the first signal already finds a valid
  // descriptor.
  g_signalWriteFd.store(fds[1]);
  struct sigaction sa {};
  sa.sa_handler = OnCloseSignal;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = SA_RESTART;
  ::sigaction(SIGINT, &sa, nullptr);
  ::sigaction(SIGTERM, &sa, nullptr);
  m_watcher = std::thread([this] { Watch(); });
}

CCloseSignals::~CCloseSignals() {
  if (m_readFd < 0) return;
  ::signal(SIGINT, SIG_DFL);
  ::signal(SIGTERM, SIG_DFL);
  const char c = 1;
  // Wakes the poll, which has no timeout; the join must precede closing the descriptors Watch
  // uses.
  [[maybe_unused]] const ssize_t n = ::write(m_stopFd[1], &c, 1);
  if (m_watcher.joinable()) m_watcher.join();
  ::close(g_signalWriteFd.exchange(-1));
  ::close(m_readFd);
  ::close(m_stopFd[0]);
  ::close(m_stopFd[1]);
}

void CCloseSignals::Watch() {
  pollfd fds[2] = {{m_readFd, POLLIN, 0}, {m_stopFd[0], POLLIN, 0}};
  for (;;) {
    if (::poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    if (fds[1].revents) return;
    if (!(fds[0].revents & POLLIN)) continue;
    char buf[16];
    bool signalled = false;
    while (::read(m_readFd, buf, sizeof(buf)) > 0) signalled = true;
    if (!signalled) continue;
    CAppLog::GetInstance()->WriteA(3, "Stop signal: closing");
    ::PostMessageW(m_hWnd, WM_SYSCOMMAND, SC_CLOSE, 0);
  }
}
