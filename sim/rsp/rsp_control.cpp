/*
 * Runs a line server on a Unix socket with a single thread. Start binds the socket and launches
 * Run, which polls a stop pipe, the listener and the clients, passes each complete line to
 * Model::Order and sends the reply before going on. Model::Order takes the model's mutex itself,
 * so none is held here. Stop wakes the poll through the pipe and joins the thread before it closes
 * the descriptors Run uses.
 */
#include "rsp/rsp_control.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

namespace sim::rsp {

bool ControlSocket::Start(const std::filesystem::path& path, std::string& error) {
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  const std::string p = path.string();
  // The path must fit with its terminating zero: where sun_path has 108 bytes, 107 characters
  // pass.
  if (p.empty() || p.size() >= sizeof addr.sun_path) {
    error = "the control socket path is too long";
    return false;
  }
  std::memcpy(addr.sun_path, p.c_str(), p.size() + 1);
  std::error_code ec;
  // A socket file left from an earlier run would make bind fail. is_symlink also finds a dangling
  // link, for which exists is false.
  if (std::filesystem::is_symlink(path, ec) || std::filesystem::exists(path, ec)) std::filesystem::remove(path, ec);
  listenFd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (listenFd_ < 0 || ::bind(listenFd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
      ::listen(listenFd_, 8) != 0 || ::pipe2(stopPipe_, O_CLOEXEC) != 0) {
    error = std::string("control socket: ") + std::strerror(errno);
    return false;
  }
  path_ = path;
  thread_ = std::thread([this] { Run(); });
  return true;
}

void ControlSocket::Stop() {
  // Not joinable if Start failed or Stop has already run, so calling Stop again does no harm.
  if (thread_.joinable()) {
    const char b = 1;
    (void)!::write(stopPipe_[1], &b, 1);
    thread_.join();
  }
  const auto closeFd = [](int& fd) {
    if (fd >= 0) ::close(fd);
    fd = -1;
  };
  closeFd(listenFd_);
  closeFd(stopPipe_[0]);
  closeFd(stopPipe_[1]);
  if (!path_.empty()) {
    std::error_code ec;
    std::filesystem::remove(path_, ec);
    path_.clear();
  }
}

void ControlSocket::Run() {
  struct Client {
    int fd;
    std::string in;
  };
  std::vector<Client> clients;
  for (;;) {
    std::vector<pollfd> fds{{stopPipe_[0], POLLIN, 0}, {listenFd_, POLLIN, 0}};
    for (const auto& c : clients) fds.push_back({c.fd, POLLIN, 0});
    if (::poll(fds.data(), fds.size(), -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    if (fds[0].revents) break;
    // Only the clients polled this round have an entry in fds.
    const std::size_t polled = clients.size();
    if (fds[1].revents & POLLIN) {
      const int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
      if (fd >= 0 && static_cast<int>(clients.size()) < kMaxClients) clients.push_back({fd, {}});
      else if (fd >= 0) ::close(fd);
    }
    for (std::size_t i = 0; i < polled; ++i) {
      // The first two entries of fds are the pipe and the listener, so client i is at i + 2.
      // Dropped clients are only marked with -1 in this loop, which keeps the indexes matching.
      if (!(fds[i + 2].revents & (POLLIN | POLLHUP | POLLERR))) continue;
      Client& c = clients[i];
      char buf[1024];
      const ssize_t n = ::read(c.fd, buf, sizeof buf);
      bool drop = n <= 0;
      if (n > 0) c.in.append(buf, static_cast<std::size_t>(n));
      std::size_t nl;
      // One read may bring several orders or part of one. "ci known\nlog" runs the first and keeps
      // "log" until its newline arrives.
      while (!drop && (nl = c.in.find('\n')) != std::string::npos) {
        std::string line = c.in.substr(0, nl);
        c.in.erase(0, nl + 1);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const std::string reply = model_.Order(line) + "\n";
        for (std::size_t sent = 0; sent < reply.size();) {
          const ssize_t w = ::send(c.fd, reply.data() + sent, reply.size() - sent, MSG_NOSIGNAL);
          if (w < 0 && errno == EINTR) continue;
          if (w <= 0) {
            drop = true;
            break;
          }
          sent += static_cast<std::size_t>(w);
        }
      }
      // Only an unfinished line is left here, so this bounds what a client can pile up.
      if (c.in.size() > kMaxOrderLength) drop = true;
      if (drop) {
        ::close(c.fd);
        c.fd = -1;
      }
    }
    std::erase_if(clients, [](const Client& c) { return c.fd < 0; });
  }
  for (const auto& c : clients) ::close(c.fd);
}

}  // namespace sim::rsp
