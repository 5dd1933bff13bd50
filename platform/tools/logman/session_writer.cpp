#include "logman/session_writer.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>

#include <atomic>
#include <chrono>
#include <thread>

#include "logman/session_store.h"
#include "win32/handles.h"
#include "win32/host.h"
#include "win32/host_facts.h"
#include "win32/host_tasks.h"
#include "win32/process.h"
#include "win32/sync.h"
#include "win32/text.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace logman {

namespace {

std::atomic<bool> g_told{false};

void OnTerm(int) { g_told = true; }

bool Exists(const fs::path& p) {
  struct stat st {};
  return ::stat(p.c_str(), &st) == 0;
}

// One writer tick; a stop order (SIGTERM) ends it at once, since
// nanosleep is never resumed after a signal handler.
void Tick() {
  if (g_told) return;
  struct timespec pause {0, 20 * 1000 * 1000};
  ::nanosleep(&pause, nullptr);
}

// A descriptor that stands for process `pid` as long as it lives, or -1.
int OpenPidfd(pid_t pid) {
#ifdef SYS_pidfd_open
  return static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
#else
  (void)pid;
  return -1;
#endif
}

bool SignalPidfd(int pidfd, int signal) {
#ifdef SYS_pidfd_send_signal
  return ::syscall(SYS_pidfd_send_signal, pidfd, signal, nullptr, 0) == 0;
#else
  (void)pidfd;
  (void)signal;
  return false;
#endif
}

// True when the process of `pidfd` ended within `ms`.
bool WaitEnd(int pidfd, int ms) {
  const auto end = Clock::now() + std::chrono::milliseconds(ms);
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
    if (left <= 0) return false;
    struct pollfd p {pidfd, POLLIN, 0};
    const int r = ::poll(&p, 1, static_cast<int>(left));
    if (r > 0) return true;
    if (r < 0 && errno != EINTR) return false;
  }
}

bool WriteAll(int fd, const std::string& data, off_t at) {
  std::size_t done = 0;
  while (done < data.size()) {
    const ssize_t n = ::pwrite(fd, data.data() + done, data.size() - done, at + static_cast<off_t>(done));
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

}  // namespace

std::string SequenceFile(const std::string& pattern, int n) {
  std::string out = pattern;
  const std::size_t at = out.find("%d");
  if (at != std::string::npos) out.replace(at, 2, std::to_string(n));
  return out;
}

bool StartWriter(const std::string& session) {
  std::wstring line = L"\"" + win32::Utf8ToWide(fs::read_symlink("/proc/self/exe").string()) + L"\" " +
                      win32::Utf8ToWide(kWriterVerb) + L" \"" + win32::Utf8ToWide(session) + L"\"";
  STARTUPINFOW si{};
  si.cb = sizeof si;
  si.dwFlags = STARTF_USESTDHANDLES;  // no standard handles: a reader of logman's output never waits for it
  PROCESS_INFORMATION pi{};
  if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, DETACHED_PROCESS, nullptr, nullptr, &si, &pi))
    return false;
  auto s = LoadSession(session);
  if (s) {
    s->writer = static_cast<pid_t>(pi.dwProcessId);
    // The start time is read once the child exists; it is the same for the
    // writer's whole life.
    s->writerStart = win32::host::ProcessStartTime(s->writer);
    SaveSession(*s);
  }
  // The session runs once its writer has recorded itself and made its file;
  // logman returns only then.
  const std::string file = s ? (s->circular ? s->file.string() : SequenceFile(s->file.string(), 1)) : "";
  const auto end = Clock::now() + std::chrono::seconds(10);
  while (s && WaitForSingleObject(pi.hProcess, 0) == WAIT_TIMEOUT &&
         !(win32::host::IsRecordedTask(s->writer) && Exists(file)) && Clock::now() < end)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  return static_cast<bool>(s);
}

void StopWriter(const std::string& session) {
  auto s = LoadSession(session);
  if (!s || s->writer <= 0) return;
  const pid_t pid = s->writer;
  const std::string start = s->writerStart;
  s->writer = 0;
  s->writerStart.clear();
  SaveSession(*s);
  if (start.empty() || win32::host::ProcessStartTime(pid) != start || !win32::host::RunsUnderThisRoot(pid)) return;
  // Waited for through a descriptor of the process itself: no polling, and
  // no signal can reach a process that took the id meanwhile.
  if (const int pidfd = OpenPidfd(pid); pidfd >= 0) {
    if (win32::host::ProcessStartTime(pid) == start && SignalPidfd(pidfd, SIGTERM) && !WaitEnd(pidfd, 5000))
      SignalPidfd(pidfd, SIGKILL);
    ::close(pidfd);
    return;
  }
  ::kill(pid, SIGTERM);
  const auto end = Clock::now() + std::chrono::seconds(5);
  while (win32::host::ProcessStartTime(pid) == start && Clock::now() < end)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  if (win32::host::ProcessStartTime(pid) == start) ::kill(pid, SIGKILL);
}

int RunWriter(const std::string& name) {
  struct sigaction sa {};
  sa.sa_handler = OnTerm;
  sigaction(SIGTERM, &sa, nullptr);
  win32::host::RecordBackgroundTask();
  const fs::path root = win32::host::Root();
  std::optional<Session> s = LoadSession(name);
  if (!s) {
    win32::host::ForgetBackgroundTask();
    return 1;
  }
  const std::string pattern = s->file.string();
  int number = 1;
  const off_t limit = static_cast<off_t>(std::max<long>(s->maxMb, 1)) * 1024 * 1024;
  std::string header = tools::TraceHeader(s->name, s->providers);
  fs::path current = s->circular ? s->file : fs::path(SequenceFile(pattern, number));
  int fd = ::open(current.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0644);
  if (fd < 0 || !WriteAll(fd, header, 0)) {
    win32::host::ForgetBackgroundTask();
    return 1;
  }
  off_t position = static_cast<off_t>(header.size());
  off_t size = position;
  tools::TraceRecordMaker maker(static_cast<std::uint64_t>(::getpid()) * 2654435761ULL);
  long long rate = win32::host::FactNumber("Tools", "SessionBytesPerSecond", 4096);
  const Clock::time_point begin = Clock::now();
  long long written = 0;
  int tick = 0;
  while (!g_told) {
    Tick();
    if (g_told) break;
    if (++tick % 10 == 0) {
      // Stopped, forgotten, or given to another writer: this one ends.
      std::optional<Session> now = LoadSession(name);
      if (!now || now->writer != ::getpid()) break;
      s->providers = now->providers;
      rate = win32::host::FactNumber("Tools", "SessionBytesPerSecond", 4096);
    }
    if (!Exists(root) || !Exists(current)) break;
    const double seconds = std::chrono::duration<double>(Clock::now() - begin).count();
    const long long due = static_cast<long long>(seconds * static_cast<double>(rate));
    while (written < due && !g_told) {
      const std::string r = maker.Next(s->providers);
      if (s->circular) {
        if (position + static_cast<off_t>(r.size()) > limit) position = static_cast<off_t>(header.size());
      } else if (size + static_cast<off_t>(r.size()) > limit && size > static_cast<off_t>(header.size())) {
        ::close(fd);
        current = SequenceFile(pattern, ++number);
        fd = ::open(current.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0644);
        header = tools::TraceHeader(s->name, s->providers);
        if (fd < 0 || !WriteAll(fd, header, 0)) {
          g_told = true;
          break;
        }
        position = size = static_cast<off_t>(header.size());
      }
      if (!WriteAll(fd, r, position)) {
        g_told = true;
        break;
      }
      position += static_cast<off_t>(r.size());
      size = std::max(size, position);
      written += static_cast<long long>(r.size());
    }
  }
  // No fsync: whoever reads the file next (a pack) reads it from the page
  // cache, and a stop must not wait for the disk.
  if (fd >= 0) ::close(fd);
  win32::host::ForgetBackgroundTask();
  return 0;
}

}  // namespace logman
