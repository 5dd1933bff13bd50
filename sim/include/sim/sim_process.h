// Starts kt590-sim as a child process for a test and steers it: waits for its
// start-up lines, gives the ports' COM numbers and tty paths, sends fault
// orders over the control socket and stops it (SIGTERM, then SIGKILL after a
// bound) when destroyed. One test thread uses an object; none of its waits is
// unbounded. The simulator is also sent SIGTERM should the thread that started
// it end first (a crashed test leaves no simulator behind).
#pragma once

#include <sys/types.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <cstdint>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace sim {

struct SimPortInfo {
  std::string name;  // "AT", "GNSS"
  int comNumber = 0;
  std::string path;  // the pty slave, e.g. "/dev/pts/5"
  std::uint64_t generation = 0;  // raised each time the port comes (back) up
};

class SimError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class SimProcess {
 public:
  struct Options {
    std::filesystem::path hostRoot;  // empty: $KT590_HOST_ROOT, else the simulator picks one
    std::string executable;          // used when the variable below is not set
    std::vector<std::string> args;   // further arguments, e.g. {"--at-com", "12"}
    std::chrono::milliseconds startTimeout{10000};
    std::string executableVariable = "KT590_SIM";  // the environment variable naming the program
  };

  // Starts the simulator and waits for "ready"; throws SimError when it cannot
  // be started or is not ready in time (the message holds what it printed).
  SimProcess();
  explicit SimProcess(Options options);
  ~SimProcess();
  SimProcess(const SimProcess&) = delete;
  SimProcess& operator=(const SimProcess&) = delete;

  // The port as last announced ("AT" or "at"); throws SimError for a port the
  // simulator never announced.
  SimPortInfo port(std::string_view name) const;

  // The MBIM device's path as announced at start (empty if none was).
  std::string mbimPath() const;

  // Sends one order and returns the reply line ("ok" or "error ..."); a
  // failure on this side gives "error client: ...". After a successful
  // "restore <port>" of a port with a pty, or "reboot", it also waits until
  // the new port lines have been read, so port() gives the new paths.
  std::string Order(std::string_view order, std::chrono::milliseconds timeout = std::chrono::seconds(5));

  // SIGTERM, wait up to `grace`, then SIGKILL. Returns the exit code, or 128 +
  // the signal when it was killed. Safe to call again (gives the same result).
  int Stop(std::chrono::milliseconds grace = std::chrono::seconds(5));

  pid_t pid() const { return pid_; }
  std::filesystem::path hostRoot() const;
  std::filesystem::path controlPath() const;
  // Every stdout line read so far.
  std::vector<std::string> output() const;

 private:
  void ReadOutput();
  void TakeLine(const std::string& line);
  bool WaitFor(std::chrono::milliseconds timeout, const std::function<bool()>& done);
  bool ConnectControl(std::string& error);
  void CloseControl();

  pid_t pid_ = -1;
  int stdoutFd_ = -1;
  int controlFd_ = -1;
  std::string controlBuffer_;
  std::thread reader_;
  std::optional<int> exitCode_;

  mutable std::mutex mu_;
  std::condition_variable cv_;
  std::vector<std::string> lines_;
  std::map<std::string, SimPortInfo> ports_;  // by upper-case name
  std::filesystem::path hostRoot_, controlPath_;
  std::string mbimPath_;
  bool ready_ = false;
  bool eof_ = false;
};

}  // namespace sim
