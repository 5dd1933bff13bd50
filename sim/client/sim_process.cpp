/*
 * Runs the simulator as a child process and drives it from a test. The constructor forks it and
 * starts a thread that reads its standard output, storing the announced ports, paths and readiness
 * under mu_ and waking waiters through cv_. Order sends one-line commands over the Unix socket the
 * child announced and, for commands that bring ports back, also waits for new announcements on the
 * output. Stop ends the child first, then joins the reader, then closes the pipe; the destructor
 * relies on it.
 */
#include "sim/sim_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <sstream>

namespace sim {

namespace {

using Clock = std::chrono::steady_clock;

std::string Upper(std::string_view s) {
  std::string out(s);
  // The cast matters: toupper is undefined for a negative char.
  for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

std::vector<std::string> Words(std::string_view s) {
  std::vector<std::string> out;
  std::istringstream in{std::string(s)};
  for (std::string w; in >> w;) out.push_back(w);
  return out;
}

// Follows the shell convention: a child killed by SIGKILL (9) gives 137. The codes 126 and 127 can
// come from the constructor's child branch, when the parent is gone or execv fails.
int StatusToCode(int status) {
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return -1;
}

}  // namespace

SimProcess::SimProcess() : SimProcess(Options{}) {}

SimProcess::SimProcess(Options options) {
  std::string exe;
  // The environment variable wins over the given executable, and an empty value counts as unset.
  if (const char* env = std::getenv(options.executableVariable.c_str()); env && *env) exe = env;
  if (exe.empty()) exe = options.executable;
  if (exe.empty())
    throw SimError("no simulator: " + options.executableVariable + " is not set and no executable was given");
  std::filesystem::path root = options.hostRoot;
  if (root.empty()) {
    if (const char* env = std::getenv("KT590_HOST_ROOT"); env && *env) root = env;
  }

  // Everything the child needs is prepared before fork, which then only calls
  // async-signal-safe functions.
  std::vector<std::string> args{exe};
  if (!root.empty()) {
    args.push_back("--host-root");
    args.push_back(root.string());
  }
  args.insert(args.end(), options.args.begin(), options.args.end());
  // These pointers lead into the strings of args, so args must not change from here until execv.
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);

  int out[2];
  // Close-on-exec keeps both pipe ends out of executed programs. The child's dup2 copy on standard
  // output does not carry the flag and survives execv.
  if (::pipe2(out, O_CLOEXEC) != 0) throw SimError(std::string("pipe: ") + std::strerror(errno));
  const pid_t parent = ::getpid();
  pid_ = ::fork();
  if (pid_ < 0) {
    ::close(out[0]);
    ::close(out[1]);
    throw SimError(std::string("fork: ") + std::strerror(errno));
  }
  if (pid_ == 0) {
    ::dup2(out[1], STDOUT_FILENO);
    // The simulator goes when the test process does, even if it crashes.
    ::prctl(PR_SET_PDEATHSIG, SIGTERM);
    // The death signal covers only a parent that dies after prctl. If it died between fork and
    // prctl, the parent id has already changed and the child leaves by itself.
    if (::getppid() != parent) ::_exit(126);
    // A signal mask survives fork and execv; if the test thread had SIGTERM blocked, the simulator
    // would not react to Stop's first signal.
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  ::close(out[1]);
  // With the parent's write end closed, the reader sees end of file once the child's side is gone.
  stdoutFd_ = out[0];
  reader_ = std::thread([this] { ReadOutput(); });

  // End of output also ends the wait, so a child that dies early fails at once instead of using up
  // the timeout.
  const bool ready = WaitFor(options.startTimeout, [this] { return ready_ || eof_; }) && ready_;
  if (!ready) {
    // The destructor does not run when the constructor throws, so the child is ended and the
    // thread joined here. Joining first also makes the quoted output complete.
    const int code = Stop(std::chrono::seconds(2));
    std::string text;
    for (const auto& l : output()) text += "\n  " + l;
    throw SimError("simulator " + exe + " not ready (exit code " + std::to_string(code) + "); it printed:" + text);
  }
}

SimProcess::~SimProcess() { Stop(); }

// Body of the reader thread. Reads may split lines anywhere: after "po" and "rt a COM3 /x\nre",
// one line goes to TakeLine and "re" waits for more.
void SimProcess::ReadOutput() {
  std::string partial;
  char buf[4096];
  for (;;) {
    const ssize_t n = ::read(stdoutFd_, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    partial.append(buf, static_cast<std::size_t>(n));
    std::size_t nl;
    while ((nl = partial.find('\n')) != std::string::npos) {
      TakeLine(partial.substr(0, nl));
      partial.erase(0, nl + 1);
    }
  }
  std::lock_guard lock(mu_);
  // Set under the lock, so that a waiter between its check and its sleep cannot miss the change.
  eof_ = true;
  cv_.notify_all();
}

// Records each line and picks out the announcements. "port at COM7 /dev/pts/3" fills ports_["AT"]
// with number 7 and that path. A repeated announcement replaces the path and raises the
// generation, which is how Order notices that a port came back.
void SimProcess::TakeLine(const std::string& line) {
  const auto w = Words(line);
  std::lock_guard lock(mu_);
  lines_.push_back(line);
  if (w.size() == 4 && w[0] == "port" && w[2].rfind("COM", 0) == 0) {
    SimPortInfo& p = ports_[Upper(w[1])];
    p.name = w[1];
    p.comNumber = std::atoi(w[2].c_str() + 3);
    p.path = w[3];
    ++p.generation;
  } else if (w.size() == 2 && w[0] == "mbim") {
    mbimPath_ = w[1];
  } else if (w.size() == 2 && w[0] == "host-root") {
    hostRoot_ = w[1];
  } else if (w.size() == 2 && w[0] == "control") {
    controlPath_ = w[1];
  } else if (line == "ready") {
    ready_ = true;
  }
  cv_.notify_all();
}

// done runs with mu_ held, so it must read the fields directly and not through the accessors,
// which lock mu_ themselves.
bool SimProcess::WaitFor(std::chrono::milliseconds timeout, const std::function<bool()>& done) {
  std::unique_lock lock(mu_);
  return cv_.wait_for(lock, timeout, done);
}

std::string SimProcess::mbimPath() const {
  std::lock_guard lock(mu_);
  return mbimPath_;
}

// Looks the name up without regard to case and returns a copy, which later announcements do not
// alter.
SimPortInfo SimProcess::port(std::string_view name) const {
  std::lock_guard lock(mu_);
  const auto it = ports_.find(Upper(name));
  if (it == ports_.end()) throw SimError("the simulator announced no port " + std::string(name));
  return it->second;
}

std::filesystem::path SimProcess::hostRoot() const {
  std::lock_guard lock(mu_);
  return hostRoot_;
}

std::filesystem::path SimProcess::controlPath() const {
  std::lock_guard lock(mu_);
  return controlPath_;
}

std::vector<std::string> SimProcess::output() const {
  std::lock_guard lock(mu_);
  return lines_;
}

bool SimProcess::ConnectControl(std::string& error) {
  if (controlFd_ >= 0) return true;
  const std::string path = controlPath().string();
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  // The path needs room for its closing null, so one that exactly fills sun_path is refused.
  if (path.empty() || path.size() >= sizeof addr.sun_path) {
    error = "no usable control socket path";
    return false;
  }
  std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
  controlFd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (controlFd_ < 0 || ::connect(controlFd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    // The text is built before CloseControl, whose close call could overwrite errno.
    error = "connect " + path + ": " + std::strerror(errno);
    CloseControl();
    return false;
  }
  controlBuffer_.clear();
  return true;
}

void SimProcess::CloseControl() {
  if (controlFd_ >= 0) ::close(controlFd_);
  controlFd_ = -1;
  // Leftover bytes belong to the old connection and must not be read as a reply on the next one.
  controlBuffer_.clear();
}

// Returns the simulator's reply line, or a text starting with "error client:" when the failure is
// on this side. The connection stays open between orders and is dropped after a failed send or a
// missing reply.
std::string SimProcess::Order(std::string_view order, std::chrono::milliseconds timeout) {
  if (order.find('\n') != std::string_view::npos) return "error client: an order is one line";
  const auto deadline = Clock::now() + timeout;
  std::string error;
  if (!ConnectControl(error)) return "error client: " + error;

  // Port generations before the order, to see the ports come back after it.
  const auto words = Words(order);
  const std::string verb = words.empty() ? "" : words[0];
  // Taken before sending, because the announcements travel on another channel and may arrive
  // before the reply does.
  std::map<std::string, std::uint64_t> before;
  {
    std::lock_guard lock(mu_);
    for (const auto& [name, p] : ports_) before[name] = p.generation;
  }

  const std::string line = std::string(order) + "\n";
  for (std::size_t sent = 0; sent < line.size();) {
    // send may take only part of the line, hence the loop. MSG_NOSIGNAL turns a closed peer into
    // an error instead of a SIGPIPE that would end the test process.
    const ssize_t n = ::send(controlFd_, line.data() + sent, line.size() - sent, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      CloseControl();
      return "error client: send failed";
    }
    sent += static_cast<std::size_t>(n);
  }

  std::size_t nl;
  while ((nl = controlBuffer_.find('\n')) == std::string::npos) {
    // Recomputed on each pass, so interrupted or partial reads do not extend the deadline.
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) {
      CloseControl();  // a late reply must not be taken for the next order's
      return "error client: no reply in time";
    }
    pollfd pfd{controlFd_, POLLIN, 0};
    const int r = ::poll(&pfd, 1, static_cast<int>(left));
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) continue;
    char buf[1024];
    const ssize_t n = ::read(controlFd_, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      CloseControl();
      return "error client: connection closed";
    }
    controlBuffer_.append(buf, static_cast<std::size_t>(n));
  }
  std::string reply = controlBuffer_.substr(0, nl);
  controlBuffer_.erase(0, nl + 1);

  if (reply == "ok" && (verb == "restore" || verb == "reboot")) {
    // Left empty, for instance for a reboot with an argument other than "release", this makes the
    // wait below succeed at once.
    std::vector<std::string> expected;
    // Only the ports with a pty announce themselves; other rows come back silently.
    if (verb == "restore" && words.size() > 1 && before.count(Upper(words[1]))) expected.push_back(Upper(words[1]));
    if (verb == "reboot" && (words.size() == 1 || words[1] == "release"))
      for (const auto& [name, g] : before) expected.push_back(name);
    // At least 500 ms, so a reply just before the deadline still leaves the ports time to appear;
    // the call can therefore outlast its timeout.
    const auto left = std::max<Clock::duration>(deadline - Clock::now(), std::chrono::milliseconds(500));
    const bool seen = WaitFor(std::chrono::duration_cast<std::chrono::milliseconds>(left), [&] {
      for (const auto& name : expected) {
        const auto it = ports_.find(name);
        if (it == ports_.end() || it->second.generation == before[name]) return false;
      }
      return true;
    });
    if (!seen) return "error client: the simulator did not announce the restored ports";
  }
  return reply;
}

// Sends SIGTERM, polls for up to grace, then uses SIGKILL. The first call stores the exit code and
// later calls return it, so an explicit Stop followed by the destructor signals the process once.
// Gives -1 if no child was started or its status could not be read.
int SimProcess::Stop(std::chrono::milliseconds grace) {
  if (exitCode_) return *exitCode_;
  if (pid_ <= 0) return -1;
  CloseControl();
  ::kill(pid_, SIGTERM);
  int status = 0;
  pid_t r = 0;
  const auto deadline = Clock::now() + grace;
  while ((r = ::waitpid(pid_, &status, WNOHANG)) == 0 && Clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  if (r == 0) {
    ::kill(pid_, SIGKILL);
    // No time limit is needed here, since SIGKILL cannot be caught or ignored.
    while ((r = ::waitpid(pid_, &status, 0)) < 0 && errno == EINTR) {
    }
  }
  exitCode_ = r == pid_ ? StatusToCode(status) : -1;
  if (reader_.joinable()) reader_.join();  // the pipe ends with the process
  // Closed after the join, because the reader uses this descriptor until it ends.
  if (stdoutFd_ >= 0) ::close(stdoutFd_);
  stdoutFd_ = -1;
  return *exitCode_;
}

}  // namespace sim
