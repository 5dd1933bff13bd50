// Everything after the fork runs in a child of a process that may have other
// threads, so only async-signal-safe calls are made there: the arguments,
// the environment and the failure actions are laid out before the fork.
#include "service_supervisor.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>

namespace win32::detail {

namespace {

constexpr int kMaxActions = 8;
constexpr unsigned long kServiceStopped = 1;
// How often the supervisor looks whether the service's run folder is still
// there, and how long a service told to end because it is gone may take.
constexpr int kRunFolderLookMs = 1000;
constexpr long kEndGraceMs = 10000;

struct Plan {
  const char* program;
  char* const* argv;
  char* const* envp;
  const char* output;
  const char* statusFile;
  FailureAction actions[kMaxActions];
  int actionCount;
  long resetPeriodSeconds;
  const char* workingFolder;
  const char* runFolder;  // holds the status file
};

[[noreturn]] void RunService(const Plan& p) {
  const int in = ::open("/dev/null", O_RDONLY);
  const int out = ::open(p.output, O_WRONLY | O_CREAT | O_APPEND, 0644);
  if (in >= 0) ::dup2(in, 0);
  if (out >= 0) {
    ::dup2(out, 1);
    ::dup2(out, 2);
  }
  // A service inherits nothing else of whoever started it.
  ::close_range(3, ~0u, 0);
  if (p.workingFolder[0] != 0 && ::chdir(p.workingFolder) != 0) ::_exit(127);
  ::execve(p.program, p.argv, p.envp);
  ::_exit(127);
}

// The state and process id of the last status report; false when there is
// none. The report is eight decimal numbers: type, state, ..., process id.
bool ReadReport(const char* file, unsigned long* state, long* pid) {
  char buf[256];
  const int fd = ::open(file, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  const ssize_t n = ::read(fd, buf, sizeof buf - 1);
  ::close(fd);
  if (n <= 0) return false;
  unsigned long numbers[8] = {};
  int count = 0;
  bool inNumber = false;
  for (ssize_t i = 0; i < n && count < 8; ++i) {
    if (buf[i] >= '0' && buf[i] <= '9') {
      numbers[count] = numbers[count] * 10 + static_cast<unsigned long>(buf[i] - '0');
      inNumber = true;
    } else if (inNumber) {
      ++count;
      inNumber = false;
    }
  }
  if (inNumber) ++count;
  if (count < 8) return false;
  *state = numbers[1];
  *pid = static_cast<long>(numbers[7]);
  return true;
}

long SecondsNow() {
  timespec t{};
  ::clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<long>(t.tv_sec);
}

void SleepMs(long ms) {
  timespec t{ms / 1000, (ms % 1000) * 1000000L};
  while (::nanosleep(&t, &t) != 0 && errno == EINTR) {
  }
}

// The run folder's identity, or false when it is gone. A folder made again
// under the same name is another one.
bool FolderIdentity(const char* folder, dev_t* device, ino_t* inode) {
  struct stat st {};
  if (::stat(folder, &st) != 0 || !S_ISDIR(st.st_mode)) return false;
  *device = st.st_dev;
  *inode = st.st_ino;
  return true;
}

// Reaps the service if it has ended; true with its wait status then.
bool Reaped(pid_t service, int* status) {
  for (;;) {
    const pid_t r = ::waitpid(service, status, WNOHANG);
    if (r == service) return true;
    if (r < 0 && errno == EINTR) continue;
    if (r < 0) {  // not our child any more: nothing left to wait for
      *status = 0;
      return true;
    }
    return false;
  }
}

// Waits up to `ms` for the service to end; a process descriptor wakes the
// wait at once, else the service is looked at every 50 ms.
bool WaitEnded(pid_t service, int pidFd, long ms, int* status) {
  for (long waited = 0;;) {
    if (Reaped(service, status)) return true;
    if (waited >= ms) return false;
    const long step = pidFd >= 0 ? ms - waited : (ms - waited < 50 ? ms - waited : 50);
    if (pidFd >= 0) {
      pollfd p{pidFd, POLLIN, 0};
      ::poll(&p, 1, static_cast<int>(step));
    } else {
      SleepMs(step);
    }
    waited += step;
  }
}

// Waits for the service to end. The manager finds a service by its run
// folder in the host root; once that folder is gone nothing can stop the
// service any more, so it is told to end (SIGTERM, then SIGKILL after a
// grace) and false is returned.
bool WaitForService(const Plan& p, pid_t service, int* status) {
  const int pidFd = static_cast<int>(::syscall(SYS_pidfd_open, service, 0));
  dev_t device = 0;
  ino_t inode = 0;
  const bool watched = FolderIdentity(p.runFolder, &device, &inode);
  bool ended = false;
  for (;;) {
    if (WaitEnded(service, pidFd, kRunFolderLookMs, status)) {
      ended = true;
      break;
    }
    dev_t nowDevice = 0;
    ino_t nowInode = 0;
    if (watched && (!FolderIdentity(p.runFolder, &nowDevice, &nowInode) || nowDevice != device || nowInode != inode))
      break;
  }
  if (!ended) {
    ::kill(service, SIGTERM);
    if (!WaitEnded(service, pidFd, kEndGraceMs, status)) {
      ::kill(service, SIGKILL);
      while (::waitpid(service, status, 0) < 0 && errno == EINTR) {
      }
    }
  }
  if (pidFd >= 0) ::close(pidFd);
  return ended;
}

[[noreturn]] void Supervise(const Plan& p, int pidPipe) {
  int failures = 0;
  long lastFailure = 0;
  for (bool first = true;; first = false) {
    const pid_t service = ::fork();
    if (service == 0) RunService(p);
    if (first) {
      const pid_t sent = service;
      [[maybe_unused]] ssize_t n = ::write(pidPipe, &sent, sizeof sent);
      ::close(pidPipe);
    }
    if (service < 0) ::_exit(1);
    int status = 0;
    if (!WaitForService(p, service, &status)) ::_exit(0);  // its run folder is gone
    unsigned long state = 0;
    long reported = 0;
    // Never connected, stopped as it should, or taken over by a new start.
    if (!ReadReport(p.statusFile, &state, &reported) || reported != service || state == kServiceStopped) ::_exit(0);
    if (WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) ::_exit(0);  // the machine going down
    const long now = SecondsNow();
    if (failures > 0 && p.resetPeriodSeconds > 0 && now - lastFailure > p.resetPeriodSeconds) failures = 0;
    lastFailure = now;
    if (failures >= p.actionCount || !p.actions[failures].restart) ::_exit(0);
    SleepMs(p.actions[failures].delayMs);
    ++failures;
    // Started anew or removed meanwhile: nothing to do.
    if (!ReadReport(p.statusFile, &state, &reported) || reported != service) ::_exit(0);
  }
}

}  // namespace

pid_t StartSupervised(const SupervisedStart& start) {
  std::vector<char*> argv, envp;
  for (const auto& a : start.args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  for (const auto& e : start.env) envp.push_back(const_cast<char*>(e.c_str()));
  envp.push_back(nullptr);
  const std::string runFolder = std::filesystem::path(start.statusFile).parent_path().string();
  Plan plan{start.program.c_str(), argv.data(), envp.data(), start.output.c_str(), start.statusFile.c_str(),
            {},                    0,           start.resetPeriodSeconds,     start.workingFolder.c_str(),
            runFolder.c_str()};
  for (const auto& a : start.actions) {
    if (plan.actionCount == kMaxActions) break;
    plan.actions[plan.actionCount++] = a;
  }

  int pipeFds[2];
  if (::pipe2(pipeFds, O_CLOEXEC) != 0) return -1;
  const pid_t child = ::fork();
  if (child < 0) {
    ::close(pipeFds[0]);
    ::close(pipeFds[1]);
    return -1;
  }
  if (child == 0) {
    // A session of its own; the supervisor is handed to init at once.
    ::setsid();
    const pid_t supervisor = ::fork();
    if (supervisor == 0) {
      const int in = ::open("/dev/null", O_RDWR);
      if (in >= 0) {
        ::dup2(in, 0);
        ::dup2(in, 1);
        ::dup2(in, 2);
      }
      if (pipeFds[1] > 3) ::close_range(3, static_cast<unsigned>(pipeFds[1] - 1), 0);
      ::close_range(static_cast<unsigned>(pipeFds[1] + 1), ~0u, 0);
      Supervise(plan, pipeFds[1]);
    }
    ::_exit(supervisor < 0 ? 1 : 0);
  }
  ::close(pipeFds[1]);
  pid_t pid = -1;
  if (::read(pipeFds[0], &pid, sizeof pid) != sizeof pid) pid = -1;
  ::close(pipeFds[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  return pid;
}

}  // namespace win32::detail
