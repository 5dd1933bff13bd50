/*
 * Carries one-line events through a file under the host root. Post appends a line; a Follower
 * watches the folder with inotify and hands complete lines to its callback on its own thread. It
 * starts at the end of an existing file, so older events are not replayed. The destructor wakes
 * the thread through a pipe and joins it before closing the descriptors.
 */
#include "win32/host_events.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <thread>

#include "win32/host.h"

namespace win32::host_events {

std::filesystem::path ChannelPath() { return win32::host::Root() / "Events" / "host-events"; }

bool Post(std::string_view event) {
  // A line break inside an event would reach followers as two events.
  if (event.find_first_of("\r\n") != std::string_view::npos) return false;
  const auto path = ChannelPath();
  std::error_code ec;
  std::filesystem::create_directories(path.parent_path(), ec);
  // O_APPEND places each write at the current end, so several posters do not overwrite one
  // another.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  const std::string line = std::string(event) + "\n";
  const bool ok = ::write(fd, line.data(), line.size()) == static_cast<ssize_t>(line.size());
  ::close(fd);
  return ok;
}

struct Follower::State {
  std::filesystem::path file;
  std::function<void(const std::string&)> onEvent;
  off_t offset = 0;
  // Text after the last newline, kept until the rest arrives: "ab\ncd" delivers "ab" and holds
  // "cd".
  std::string partial;
  int inotifyFd = -1;
  int stopFd[2] = {-1, -1};
  std::atomic<bool> running{false};
  std::thread thread;

  void ReadNew() {
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return;
    struct stat st{};
    if (::fstat(fd, &st) == 0 && st.st_size < offset) offset = 0;  // the channel was made anew
    char buf[4096];
    for (;;) {
      const ssize_t n = ::pread(fd, buf, sizeof buf, offset);
      if (n <= 0) break;
      offset += n;
      partial.append(buf, static_cast<std::size_t>(n));
    }
    ::close(fd);
    for (std::size_t end; (end = partial.find('\n')) != std::string::npos;) {
      const std::string line = partial.substr(0, end);
      partial.erase(0, end + 1);
      if (!line.empty()) onEvent(line);
    }
  }

  void Run() {
    for (;;) {
      pollfd p[2] = {{inotifyFd, POLLIN, 0}, {stopFd[0], POLLIN, 0}};
      if (::poll(p, 2, -1) < 0) continue;
      // Tested before reading, so a stop request wins over pending changes.
      if (p[1].revents) break;
      char events[4096];
      // The notices serve only as a wake-up, but must be drained or poll would return at once
      // again. The descriptor is non-blocking, so the loop ends when none are left.
      while (::read(inotifyFd, events, sizeof events) > 0) {
      }
      ReadNew();
    }
  }
};

Follower::Follower(std::function<void(const std::string& event)> onEvent) : state_(std::make_unique<State>()) {
  State& s = *state_;
  s.file = ChannelPath();
  s.onEvent = std::move(onEvent);
  std::error_code ec;
  std::filesystem::create_directories(s.file.parent_path(), ec);
  struct stat st{};
  if (::stat(s.file.c_str(), &st) == 0) s.offset = st.st_size;
  s.inotifyFd = ::inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
  if (s.inotifyFd < 0 || ::pipe2(s.stopFd, O_CLOEXEC) != 0) return;
  // Watching the folder rather than the file also covers a channel that does not exist yet or is
  // replaced. An early return leaves no thread and running false.
  if (::inotify_add_watch(s.inotifyFd, s.file.parent_path().c_str(), IN_MODIFY | IN_CREATE | IN_MOVED_TO) < 0) return;
  s.running = true;
  // The thread borrows the state, so the state must outlive it; the join in the destructor ensures
  // that.
  s.thread = std::thread([&s] { s.Run(); });
}

Follower::~Follower() {
  State& s = *state_;
  if (s.thread.joinable()) {
    const char c = 1;
    [[maybe_unused]] ssize_t n = ::write(s.stopFd[1], &c, 1);
    s.thread.join();
  }
  for (int fd : {s.inotifyFd, s.stopFd[0], s.stopFd[1]})
    if (fd >= 0) ::close(fd);
}

bool Follower::running() const { return state_->running; }

}  // namespace win32::host_events
