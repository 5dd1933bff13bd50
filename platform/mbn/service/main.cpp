// kt590-mbnsvc: the host's Mobile Broadband service. Started by the first
// process that needs it (or by scripts and test fixtures); ends on SIGTERM or
// SIGINT, when its socket file goes (the host root was removed, or
// "kt590-mbnsvc --stop" removed it), or a while after its last client left.
//   kt590-mbnsvc [--host-root DIR] [--detach] [--idle-exit MS] [--stop]
// --detach returns once the socket is listening, the service running on in
// the background.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "mbn_service.h"
#include "win32/host.h"

namespace {

int g_stopPipe[2] = {-1, -1};

void OnSignal(int) {
  const char b = 1;
  [[maybe_unused]] ssize_t n = ::write(g_stopPipe[1], &b, 1);
}

}  // namespace

int main(int argc, char** argv) {
  bool detach = false, stop = false;
  int idleMs = 5000;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--host-root" && i + 1 < argc) {
      ::setenv(win32::host::kRootVariable, argv[++i], 1);
    } else if (a == "--detach") {
      detach = true;
    } else if (a == "--stop") {
      stop = true;
    } else if (a == "--idle-exit" && i + 1 < argc) {
      idleMs = std::atoi(argv[++i]);
    } else {
      std::fprintf(stderr, "usage: kt590-mbnsvc [--host-root DIR] [--detach] [--idle-exit MS] [--stop]\n");
      return 2;
    }
  }
  const std::filesystem::path socketPath = win32::host::Root() / "mbn" / "service.sock";
  if (stop) {
    // The running service sees its socket file gone and ends.
    std::error_code ec;
    std::filesystem::remove(socketPath, ec);
    return 0;
  }

  int ready[2] = {-1, -1};
  if (detach) {
    if (::pipe(ready) != 0) return 1;
    const pid_t child = ::fork();
    if (child < 0) return 1;
    if (child > 0) {
      // Returns when the service listens (or could not).
      ::close(ready[1]);
      char result = 1;
      if (::read(ready[0], &result, 1) != 1) result = 1;
      return result;
    }
    ::close(ready[0]);
    ::setsid();
  }

  mbn_service::MbnService service({socketPath, idleMs});
  std::string error;
  const bool listening = service.Listen(error);
  if (detach) {
    const char result = listening ? 0 : (error.rfind("another service", 0) == 0 ? 0 : 1);
    [[maybe_unused]] ssize_t n = ::write(ready[1], &result, 1);
    ::close(ready[1]);
  }
  if (!listening) {
    std::fprintf(stderr, "kt590-mbnsvc: %s\n", error.c_str());
    return error.rfind("another service", 0) == 0 ? 0 : 1;
  }
  if (::pipe(g_stopPipe) != 0) return 1;
  struct sigaction sa{};
  sa.sa_handler = OnSignal;
  ::sigaction(SIGTERM, &sa, nullptr);
  ::sigaction(SIGINT, &sa, nullptr);
  ::signal(SIGPIPE, SIG_IGN);
  return service.Run(g_stopPipe[0]);
}
