// Console control events from SIGHUP, SIGTERM and the host event channel.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "win32/console.h"
#include "win32/errors.h"
#include "win32/host_events.h"
#include "win32/text.h"

namespace {

// Guards g_handlers and the start of the event sources: StartSources runs with it held, so the
// sources are set up by one thread at a time.
std::mutex g_lock;
std::vector<PHANDLER_ROUTINE> g_handlers;
int g_signalPipe[2] = {-1, -1};
std::unique_ptr<win32::host_events::Follower> g_follower;

// Copies the handlers newest first, then calls them without the lock, so that a handler may itself
// add or remove handlers. The first to return TRUE ends the chain.
void Dispatch(DWORD event) {
  std::vector<PHANDLER_ROUTINE> handlers;
  {
    std::lock_guard<std::mutex> lock(g_lock);
    handlers.assign(g_handlers.rbegin(), g_handlers.rend());
  }
  for (PHANDLER_ROUTINE h : handlers)
    if (h(event)) break;
}

// Runs in signal context, where locks and allocation are not allowed, so it only writes the signal
// number as one byte; SignalLoop does the rest.
void OnSignal(int sig) {
  const unsigned char c = static_cast<unsigned char>(sig);
  [[maybe_unused]] ssize_t n = ::write(g_signalPipe[1], &c, 1);
}

// Runs for the rest of the process: each signal's handlers on a thread of
// their own, as Windows runs each console event.
void SignalLoop() {
  for (;;) {
    unsigned char sig = 0;
    const ssize_t n = ::read(g_signalPipe[0], &sig, 1);
    if (n <= 0) continue;
    const DWORD event = sig == SIGHUP ? CTRL_LOGOFF_EVENT : CTRL_SHUTDOWN_EVENT;
    // SIGTERM's default action is put back and raised only after the handlers ran, whatever they
    // returned: they get their time, and then the process ends.
    std::thread([event, sig] {
      Dispatch(event);
      if (sig == SIGTERM) {
        ::signal(SIGTERM, SIG_DFL);
        ::raise(SIGTERM);
      }
    }).detach();
  }
}

// An open pipe means the sources already run. The pipe must exist before the sigaction calls,
// since OnSignal writes to it.
void StartSources() {
  if (g_signalPipe[0] >= 0) return;
  if (::pipe2(g_signalPipe, O_CLOEXEC) != 0) return;
  struct sigaction sa{};
  sa.sa_handler = OnSignal;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = SA_RESTART;
  ::sigaction(SIGHUP, &sa, nullptr);
  ::sigaction(SIGTERM, &sa, nullptr);
  std::thread(SignalLoop).detach();
  // The follower lives as long as the process: handlers stay registered.
  g_follower = std::make_unique<win32::host_events::Follower>([](const std::string& event) {
    if (event == "session logoff") Dispatch(CTRL_LOGOFF_EVENT);
    if (event == "session shutdown") Dispatch(CTRL_SHUTDOWN_EVENT);
  });
}

}  // namespace

BOOL SetConsoleCtrlHandler(PHANDLER_ROUTINE handler, BOOL add) {
  if (!handler) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::lock_guard<std::mutex> lock(g_lock);
  if (add) {
    g_handlers.push_back(handler);
    StartSources();
    return TRUE;
  }
  for (auto it = g_handlers.rbegin(); it != g_handlers.rend(); ++it) {
    if (*it == handler) {
      // base() points one past the element a reverse iterator names, so the iterator is advanced
      // first.
      g_handlers.erase(std::next(it).base());
      return TRUE;
    }
  }
  SetLastError(ERROR_INVALID_PARAMETER);
  return FALSE;
}

void OutputDebugStringW(LPCWSTR text) {
  if (text) OutputDebugStringA(win32::WideToUtf8(text).c_str());
}

void OutputDebugStringA(LPCSTR text) {
  if (text) std::fprintf(stderr, "debug: %s\n", text);
}
