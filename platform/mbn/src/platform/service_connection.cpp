#include "service_connection.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <vector>

#include "mbn/mbn_log.h"
#include "win32/host.h"

extern char** environ;

namespace mbn::detail {

namespace {

constexpr const char* kProgramVariable = "KT590_MBN_SERVICE";
constexpr const char* kProgramName = "kt590-mbnsvc";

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

std::filesystem::path ServiceProgram() {
  if (const char* p = std::getenv(kProgramVariable); p && *p) return p;
  std::error_code ec;
  const auto self = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) return {};
  const auto beside = self.parent_path() / kProgramName;
  return std::filesystem::exists(beside, ec) ? beside : std::filesystem::path();
}

// Starts the service and waits until it listens; false when it could not be.
bool StartService() {
  const std::filesystem::path program = ServiceProgram();
  if (program.empty()) return false;
  const std::string root = win32::host::Root().string();
  std::vector<std::string> args = {program.string(), "--host-root", root, "--detach"};
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  if (::posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv.data(), environ) != 0) return false;
  int status = 0;
  // The first process returns once the service listens.
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace

int ConnectToService(const std::string& node) {
  static std::mutex startLock;  // one start at a time in this process
  const std::filesystem::path path = SocketPath();
  int fd = TryConnect(path);
  if (fd < 0) {
    std::lock_guard<std::mutex> lock(startLock);
    fd = TryConnect(path);
    if (fd < 0 && StartService()) fd = TryConnect(path);
  }
  if (fd < 0) return -1;
  const std::string hello = "KT590MBN " + node + "\n";
  if (::send(fd, hello.data(), hello.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(hello.size())) {
    ::close(fd);
    return -1;
  }
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
  return fd;
}

}  // namespace mbn::detail
