/*
 * Takes line-based orders over a Unix stream socket and sends each reply back as a line. The event
 * loop wakes OnAccept for new clients and OnConnection for data; whole lines go to the order
 * table, and replies come back through Send and Flush. Connections are kept under ids that are not
 * reused, so a late reply for a closed client finds nothing and is dropped.
 */
#include "sim/control_server.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>

namespace sim {

ControlServer::ControlServer(EventLoop& loop, const OrderTable& orders) : loop_(loop), orders_(orders) {}

ControlServer::~ControlServer() { Close(); }

bool ControlServer::Listen(const std::filesystem::path& path, std::string& error) {
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  const std::string p = path.string();
  // sun_path must also hold the closing zero, so a path as long as the array is already too long.
  if (p.size() >= sizeof addr.sun_path) {
    error = "control socket path too long: " + p;
    return false;
  }
  std::memcpy(addr.sun_path, p.c_str(), p.size() + 1);
  std::error_code ec;
  std::filesystem::create_directories(path.parent_path(), ec);
  // bind fails when the name exists, so a socket file left by an earlier run has to go first.
  std::filesystem::remove(path, ec);

  listenFd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (listenFd_ < 0 || ::bind(listenFd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
      ::listen(listenFd_, 16) != 0) {
    // The message is built before close, which could overwrite errno.
    error = "control socket " + p + ": " + std::strerror(errno);
    if (listenFd_ >= 0) ::close(listenFd_);
    listenFd_ = -1;
    return false;
  }
  path_ = path;
  loop_.Watch(listenFd_, POLLIN, [this](short) { OnAccept(); });
  return true;
}

void ControlServer::Close() {
  while (!connections_.empty()) Drop(connections_.begin()->first);
  if (listenFd_ >= 0) {
    loop_.Unwatch(listenFd_);
    ::close(listenFd_);
    listenFd_ = -1;
    std::error_code ec;
    std::filesystem::remove(path_, ec);
  }
}

void ControlServer::OnAccept() {
  const int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
  if (fd < 0) return;
  // The system hands a closed descriptor's number out again, so the id, not the descriptor, names
  // the client in callbacks.
  const std::uint64_t id = nextId_++;
  connections_[id] = Connection{fd, {}, {}, false};
  loop_.Watch(fd, POLLIN, [this, id](short revents) { OnConnection(id, revents); });
}

void ControlServer::OnConnection(std::uint64_t id, short revents) {
  auto it = connections_.find(id);
  if (it == connections_.end()) return;
  if (revents & POLLOUT) Flush(id);
  if (!(revents & (POLLIN | POLLHUP | POLLERR))) return;

  char buf[1024];
  const ssize_t n = ::read(it->second.fd, buf, sizeof buf);
  if (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR)) return Drop(id);
  if (n < 0) return;
  it->second.in.append(buf, static_cast<std::size_t>(n));

  // Orders may be answered later (and the connection may be gone by then),
  // so each reply finds its connection again by id.
  std::size_t nl;
  while ((it = connections_.find(id)) != connections_.end() && (nl = it->second.in.find('\n')) != std::string::npos) {
    std::string line = it->second.in.substr(0, nl);
    it->second.in.erase(0, nl + 1);
    // This line is the tail of an order already refused as too long; it ends here and the next
    // line counts again.
    if (it->second.discarding) {
      it->second.discarding = false;
      continue;
    }
    orders_.Dispatch(line, [this, id](const std::string& reply) { Send(id, reply); });
  }
  // What is left has no newline yet, so only an unfinished order is measured. Dropping it keeps a
  // client that never ends its line from filling memory.
  if (it != connections_.end() && it->second.in.size() > kMaxOrderLength) {
    it->second.in.clear();
    it->second.discarding = true;
    Send(id, "error order too long");
  }
}

void ControlServer::Send(std::uint64_t id, const std::string& line) {
  auto it = connections_.find(id);
  if (it == connections_.end()) return;
  it->second.out += line + "\n";
  Flush(id);
}

void ControlServer::Flush(std::uint64_t id) {
  auto it = connections_.find(id);
  if (it == connections_.end()) return;
  Connection& c = it->second;
  while (!c.out.empty()) {
    // MSG_NOSIGNAL turns a write to a closed peer into an error, where SIGPIPE would by default
    // end the process.
    const ssize_t n = ::send(c.fd, c.out.data(), c.out.size(), MSG_NOSIGNAL);
    if (n < 0) {
      if (errno == EINTR) continue;
      if (errno == EAGAIN || errno == EWOULDBLOCK) break;
      return Drop(id);
    }
    c.out.erase(0, static_cast<std::size_t>(n));
  }
  // POLLOUT is asked for only while bytes are waiting; an idle socket is nearly always writable
  // and would keep waking the loop.
  loop_.SetEvents(c.fd, c.out.empty() ? POLLIN : static_cast<short>(POLLIN | POLLOUT));
}

void ControlServer::Drop(std::uint64_t id) {
  auto it = connections_.find(id);
  if (it == connections_.end()) return;
  loop_.Unwatch(it->second.fd);
  ::close(it->second.fd);
  connections_.erase(it);
}

}  // namespace sim
