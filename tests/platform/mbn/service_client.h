// A bare client of the host's Mobile Broadband service for tests: it speaks
// the service's protocol (the first line, then MBIM) on a socket of its own,
// so a test can misbehave as a local program could.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "mbn/mbim_fragments.h"
#include "mbn/mbim_message.h"
#include "mbn/mbim_stream.h"

extern char** environ;

namespace mbn_test {

inline std::filesystem::path ServiceProgram(const std::filesystem::path& root) {
  return root / "C" / "Windows" / "System32" / "kt590-mbnsvc";
}
inline std::filesystem::path ServiceSocket(const std::filesystem::path& root) { return root / "mbn" / "service.sock"; }
inline std::string ServiceLog(const std::filesystem::path& root) {
  std::ifstream in(root / "mbn" / "service.log");
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Runs the host's service program from System32 with `args`; its exit code.
inline int RunService(const std::filesystem::path& root, std::vector<std::string> args) {
  const std::string program = ServiceProgram(root).string();
  args.insert(args.begin(), {program, "--host-root", root.string()});
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  if (::posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv.data(), environ) != 0) return -1;
  int status = 0;
  ::waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

class ServiceClient {
 public:
  using Clock = std::chrono::steady_clock;
  // `maxTransfer`: the largest transfer this client takes from the service
  // (what its OPEN is to announce); a larger one is never read as a message.
  explicit ServiceClient(const std::filesystem::path& socket, std::uint32_t maxTransfer = mbim::kMaxControlTransfer)
      : reader_(maxTransfer) {
    fd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un a{};
    a.sun_family = AF_UNIX;
    std::strncpy(a.sun_path, socket.c_str(), sizeof a.sun_path - 1);
    if (::connect(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
      ::close(fd_);
      fd_ = -1;
    }
  }
  ~ServiceClient() {
    if (fd_ >= 0) ::close(fd_);
  }
  int fd() const { return fd_; }

  bool SendText(const std::string& text) {
    return fd_ >= 0 && ::send(fd_, text.data(), text.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(text.size());
  }
  // The service's answer line to the first line ("" when none came in time).
  std::string AnswerLine(std::chrono::milliseconds bound = std::chrono::seconds(8)) {
    const auto end = Clock::now() + bound;
    std::string line;
    while (Wait(end)) {
      char c = 0;
      if (::recv(fd_, &c, 1, 0) != 1) return line;
      if (c == '\n') return line;
      line.push_back(c);
    }
    return line;
  }
  std::string Hello(const std::string& function) {
    if (!SendText("KT590MBN " + function + "\n")) return "";
    return AnswerLine();
  }
  bool Send(const mbim::Message& m) {
    for (const auto& t : mbim::Encode(m))
      if (!SendBytes(t)) return false;
    return true;
  }
  bool SendBytes(const mbim::Bytes& b) {
    return ::send(fd_, b.data(), b.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(b.size());
  }
  // The next whole message within the bound.
  std::optional<mbim::Message> Next(std::chrono::milliseconds bound = std::chrono::seconds(8)) {
    const auto end = Clock::now() + bound;
    for (;;) {
      std::string error;
      while (auto t = reader_.Next(&error)) {
        auto o = assembler_.Add(*t);
        if (o.result == mbim::MessageAssembler::Result::kMessage) return std::move(o.message);
      }
      if (!Wait(end)) return std::nullopt;
      std::uint8_t buf[8192];
      const ssize_t n = ::recv(fd_, buf, sizeof buf, 0);
      if (n <= 0) return std::nullopt;
      reader_.Feed(buf, static_cast<std::size_t>(n));
    }
  }
  // Whether the service closed the socket within the bound (what was still
  // on its way is read and let go).
  bool ClosedWithin(std::chrono::milliseconds bound) {
    const auto end = Clock::now() + bound;
    while (Wait(end)) {
      std::uint8_t buf[65536];
      if (::recv(fd_, buf, sizeof buf, 0) <= 0) return true;
    }
    return false;
  }

 private:
  bool Wait(Clock::time_point end) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
    pollfd p{fd_, POLLIN, 0};
    return left > 0 && ::poll(&p, 1, static_cast<int>(left)) > 0;
  }
  int fd_ = -1;
  mbim::TransferReader reader_{mbim::kMaxControlTransfer};
  mbim::MessageAssembler assembler_;
};

}  // namespace mbn_test
