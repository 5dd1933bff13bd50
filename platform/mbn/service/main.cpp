// kt590-mbnsvc: the host's Mobile Broadband service. Started by the first
// process that needs it (or by scripts and test fixtures); ends on SIGTERM or
// SIGINT, when its socket file goes (the host root was removed, or
// "kt590-mbnsvc --stop" removed it), or a while after its last client left.
//   kt590-mbnsvc [--host-root DIR] [--detach] [--idle-exit MS] [--stop]
// --detach returns once the socket is listening, the service running on in
// the background in a session of its own, holding none of its starter's
// descriptors: its standard input and output are /dev/null and its log goes
// to mbn/service.log in the host root (started afresh once it grows past a
// bound).
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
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
constexpr off_t kMaxLogSize = 1 << 20;

// The background service keeps nothing of the process that started it: every
// descriptor but `keep` is closed and the standard streams go to /dev/null.
void DetachStreams(int keep) {
  for (int fd = 3; fd < 1024; ++fd)
    if (fd != keep) ::close(fd);
  const int null = ::open("/dev/null", O_RDWR | O_CLOEXEC);
  if (null >= 0) {
    ::dup2(null, 0);
    ::dup2(null, 1);
    ::dup2(null, 2);
    if (null > 2) ::close(null);
  }
}

// Its log lines then go to the log file (never through a link), which is
// started afresh once it has grown past its bound.
void LogTo(const std::filesystem::path& log) {
  struct stat st {};
  const bool restart = ::lstat(log.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_size > kMaxLogSize;
  const int fd = ::open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | (restart ? O_TRUNC : 0), 0600);
  if (fd < 0) return;
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) ::dup2(fd, 2);
  ::close(fd);
}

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
    DetachStreams(ready[1]);
  }

  mbn_service::MbnService service({socketPath, idleMs, {}});
  std::string error;
  const bool listening = service.Listen(error);
  // The log file lies in the service's own folder, made by Listen.
  if (detach && listening) LogTo(socketPath.parent_path() / "service.log");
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
