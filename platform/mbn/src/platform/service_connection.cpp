#include "service_connection.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <vector>

#include "win32/host.h"

extern char** environ;

namespace mbn::detail {

namespace {

using Clock = std::chrono::steady_clock;
constexpr const char* kProgramName = "kt590-mbnsvc";
constexpr std::size_t kMaxAnswer = 512;

std::filesystem::path SocketPath() { return win32::host::Root() / "mbn" / "service.sock"; }

int TryConnect(const std::filesystem::path& path) {
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  sockaddr_un a{};
  a.sun_family = AF_UNIX;
  std::strncpy(a.sun_path, path.c_str(), sizeof a.sun_path - 1);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0) return fd;
  ::close(fd);
  return -1;
}

// The service program in the host's C:\Windows\System32.
std::filesystem::path ServiceProgram() {
  return std::filesystem::path(win32::host::ToNative(std::wstring_view(L"C:\\Windows\\System32"))) / kProgramName;
}

// Starts the service and waits until it listens; false (why in error) when
// it could not be.
bool StartService(std::string* error) {
  const std::filesystem::path program = ServiceProgram();
  if (::access(program.c_str(), X_OK) != 0) {
    *error = "the Mobile Broadband service is not installed (no " + program.string() + ")";
    return false;
  }
  const std::string root = win32::host::Root().string();
  std::vector<std::string> args = {program.string(), "--host-root", root, "--detach"};
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  // Nothing of this process's goes with it: the standard streams are
  // /dev/null and every other descriptor is closed.
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  for (int fd = 0; fd < 3; ++fd) posix_spawn_file_actions_addopen(&actions, fd, "/dev/null", fd == 0 ? O_RDONLY : O_WRONLY, 0);
  posix_spawn_file_actions_addclosefrom_np(&actions, 3);
  pid_t pid = 0;
  const int rc = ::posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) {
    *error = "the Mobile Broadband service cannot be started: " + std::string(std::strerror(rc));
    return false;
  }
  int status = 0;
  // The first process returns once the service listens.
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return true;
  *error = "the Mobile Broadband service did not start";
  return false;
}

// The service's answer line, within the bound.
bool ReadAnswer(int fd, std::string* line) {
  const auto deadline = Clock::now() + kServiceAnswerTimeout;
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    pollfd p{fd, POLLIN, 0};
    if (left <= 0 || ::poll(&p, 1, static_cast<int>(left)) <= 0) return false;
    // One byte at a time: what follows the line is MBIM for the reader.
    char c = 0;
    const ssize_t n = ::recv(fd, &c, 1, 0);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (n <= 0) return false;
    if (c == '\n') return true;
    if (line->size() >= kMaxAnswer) return false;
    line->push_back(c);
  }
}

}  // namespace

int ConnectToService(const std::string& functionId, std::string* error) {
  static std::mutex startLock;  // one start at a time in this process
  const std::filesystem::path path = SocketPath();
  std::string why;
  int fd = TryConnect(path);
  if (fd < 0) {
    std::lock_guard<std::mutex> lock(startLock);
    fd = TryConnect(path);
    if (fd < 0 && StartService(&why)) {
      fd = TryConnect(path);
      if (fd < 0) why = "the Mobile Broadband service cannot be reached on " + path.string();
    }
  }
  if (fd < 0) {
    if (error) *error = why;
    return -1;
  }
  const std::string hello = "KT590MBN " + functionId + "\n";
  std::string answer;
  if (::send(fd, hello.data(), hello.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(hello.size()) ||
      !ReadAnswer(fd, &answer)) {
    if (error) *error = "the Mobile Broadband service did not answer";
    ::close(fd);
    return -1;
  }
  if (answer != "OK") {
    if (error) *error = "the Mobile Broadband service refused: " + (answer.rfind("ERROR ", 0) == 0 ? answer.substr(6) : answer);
    ::close(fd);
    return -1;
  }
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
  return fd;
}

}  // namespace mbn::detail
