#include "machine_follower.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cctype>
#include <cstdlib>
#include <map>
#include <mutex>
#include <string>
#include <thread>

#include "atomic_file.h"
#include "ini_document.h"
#include "uevent_reader.h"
#include "win32/host.h"

namespace fs = std::filesystem;

namespace win32::devices::detail {

namespace {

// A burst of events (a module's ports come one by one) is taken as one
// change: the scan runs when the events have been quiet this long.
constexpr int kQuietMs = 50;
constexpr int kMaxMessagesPerWake = 256;

bool ChoosesMachine(const fs::path& hostRoot) {
  win32::detail::ReadLimits limits;
  limits.maxBytes = 64 * 1024;
  const auto bytes = win32::detail::ReadWholeFile((hostRoot / "facts.ini").string(), nullptr, limits);
  if (!bytes) return false;
  auto source = win32::detail::IniDocument::Parse(*bytes).Value("Devices", "Source");
  if (!source) return false;
  for (char& c : *source) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return *source == "machine";
}

// What decides a host root's choice: its facts file as it is now.
std::string FactsStamp(const fs::path& hostRoot) {
  struct stat st {};
  if (::stat((hostRoot / "facts.ini").c_str(), &st) != 0) return "none";
  return std::to_string(st.st_ino) + ":" + std::to_string(st.st_size) + ":" + std::to_string(st.st_mtim.tv_sec) + "." +
         std::to_string(st.st_mtim.tv_nsec);
}

fs::path LinuxRootFromEnvironment() {
  const char* env = std::getenv(host::kLinuxRootVariable);
  return fs::path(env && *env ? env : "/");
}

class Follower {
 public:
  static Follower& Get() {
    static Follower* follower = new Follower;  // used until the process ends
    return *follower;
  }

  void Follow(const fs::path& hostRoot) {
    const std::string key = hostRoot.string();
    const std::string stamp = FactsStamp(hostRoot);
    std::lock_guard<std::mutex> guard(lock_);
    auto& decided = decided_[key];
    if (decided.stamp == stamp) return;
    decided.stamp = stamp;
    decided.machine = ChoosesMachine(hostRoot);
    if (!decided.machine) return;
    // Read here, on the caller's thread: the follower never reads the
    // environment.
    const fs::path linuxRoot = LinuxRootFromEnvironment();
    SyncMachineTable(hostRoot, linuxRoot);
    if (running_ && hostRoot_ == hostRoot && linuxRoot_ == linuxRoot) return;
    StopLocked();
    StartLocked(hostRoot, linuxRoot);
  }

 private:
  struct Decision {
    std::string stamp;
    bool machine = false;
  };

  void StartLocked(const fs::path& hostRoot, const fs::path& linuxRoot) {
    const int events = OpenUeventSocket(linuxRoot);
    if (events < 0) return;  // the table is still right as of now
    const int wake = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (wake < 0) {
      ::close(events);
      return;
    }
    hostRoot_ = hostRoot;
    linuxRoot_ = linuxRoot;
    stop_ = std::make_shared<std::atomic<bool>>(false);
    thread_ = std::thread(&Loop, hostRoot, linuxRoot, events, wake, stop_);
    wake_ = wake;
    running_ = true;
  }

  void StopLocked() {
    if (!running_) return;
    stop_->store(true);
    const std::uint64_t one = 1;
    [[maybe_unused]] ssize_t n = ::write(wake_, &one, sizeof one);
    thread_.join();
    running_ = false;
  }

  // Reads every waiting message; true when one of them may change the table.
  static bool Drain(int fd) {
    bool relevant = false;
    char buf[kMaxUeventBytes];
    for (int i = 0; i < kMaxMessagesPerWake; ++i) {
      const ssize_t n = ::recv(fd, buf, sizeof buf, MSG_DONTWAIT | MSG_TRUNC);
      if (n < 0) break;
      if (static_cast<std::size_t>(n) > sizeof buf) continue;  // cut short: not the kernel's
      if (const auto e = ParseUevent(buf, static_cast<std::size_t>(n)); e && ChangesDeviceTable(*e)) relevant = true;
    }
    return relevant;
  }

  static void Loop(fs::path hostRoot, fs::path linuxRoot, int events, int wake,
                   std::shared_ptr<std::atomic<bool>> stop) {
    bool pending = false;
    while (!stop->load()) {
      pollfd p[2] = {{events, POLLIN, 0}, {wake, POLLIN, 0}};
      const int n = ::poll(p, 2, pending ? kQuietMs : -1);
      if (n < 0 && errno != EINTR) break;
      if (p[1].revents) break;
      if (n > 0 && (p[0].revents & POLLIN)) {
        pending = Drain(events) || pending;
        continue;  // wait for the burst to end
      }
      if (n == 0 && pending) {
        pending = false;
        SyncMachineTable(hostRoot, linuxRoot);
      }
    }
    // A synthetic machine's socket file goes with its listener.
    sockaddr_storage addr{};
    socklen_t len = sizeof addr;
    if (::getsockname(events, reinterpret_cast<sockaddr*>(&addr), &len) == 0 && addr.ss_family == AF_UNIX) {
      const auto* un = reinterpret_cast<const sockaddr_un*>(&addr);
      if (un->sun_path[0]) ::unlink(un->sun_path);
    }
    ::close(events);
    ::close(wake);
  }

  std::mutex lock_;
  std::map<std::string, Decision> decided_;
  bool running_ = false;
  fs::path hostRoot_, linuxRoot_;
  std::thread thread_;
  int wake_ = -1;
  std::shared_ptr<std::atomic<bool>> stop_;
};

}  // namespace

void FollowMachineIfChosen(const fs::path& hostRoot) { Follower::Get().Follow(hostRoot); }

}  // namespace win32::devices::detail
