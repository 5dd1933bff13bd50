#include "mbn_service.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/epoll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <vector>

#include "mbn/mbim_status.h"

namespace mbn_service {

namespace {

using Clock = std::chrono::steady_clock;
constexpr const char* kHelloPrefix = "KT590MBN ";
constexpr std::size_t kMaxHello = 4096;
constexpr int kOpenTimeoutMs = 3000;
constexpr int kWriteTimeoutMs = 2000;
// A device's own OPEN and CLOSE use ids the clients' commands never get.
constexpr std::uint32_t kOwnTid = 0xFFFFFF00;
constexpr std::size_t kMaxRoutes = 4096;

sockaddr_un Address(const std::filesystem::path& path) {
  sockaddr_un a{};
  a.sun_family = AF_UNIX;
  std::strncpy(a.sun_path, path.c_str(), sizeof a.sun_path - 1);
  return a;
}

// Writes all bytes within the bound; false when the peer takes no more. A
// client is a socket (sent to without SIGPIPE), a device a character device.
bool WriteAll(int fd, bool socket, const std::uint8_t* data, std::size_t size) {
  const auto deadline = Clock::now() + std::chrono::milliseconds(kWriteTimeoutMs);
  std::size_t sent = 0;
  while (sent < size) {
    const ssize_t n = socket ? ::send(fd, data + sent, size - sent, MSG_NOSIGNAL) : ::write(fd, data + sent, size - sent);
    if (n > 0) {
      sent += static_cast<std::size_t>(n);
      continue;
    }
    if (n < 0 && errno != EAGAIN && errno != EINTR) return false;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) return false;
    pollfd p{fd, POLLOUT, 0};
    ::poll(&p, 1, static_cast<int>(left));
  }
  return true;
}

}  // namespace

MbnService::MbnService(Options options) : options_(std::move(options)) {}

MbnService::~MbnService() {
  for (auto& [id, c] : clients_) ::close(c->fd);
  for (auto& [node, d] : devices_) {
    SendTo(d->fd, false, mbim::Message::Close(kOwnTid + 1), d->maxTransfer);
    ::close(d->fd);
  }
  if (listenFd_ >= 0) {
    ::close(listenFd_);
    // The file is this service's unless it was taken away (the stop).
    ::unlink(options_.socketPath.c_str());
  }
  if (lockFd_ >= 0) ::close(lockFd_);
  if (epollFd_ >= 0) ::close(epollFd_);
}

void MbnService::Log(const std::string& line) {
  std::fprintf(stderr, "kt590-mbnsvc: %s\n", line.c_str());
}

bool MbnService::Listen(std::string& error) {
  std::error_code ec;
  std::filesystem::create_directories(options_.socketPath.parent_path(), ec);
  // One service per host root: the lock is held for the service's life, so
  // a second one started meanwhile never takes the socket from the first.
  const std::filesystem::path lockPath = options_.socketPath.parent_path() / "service.lock";
  lockFd_ = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (lockFd_ < 0) {
    error = std::string("open ") + lockPath.string() + ": " + std::strerror(errno);
    return false;
  }
  const sockaddr_un address = Address(options_.socketPath);
  // Waits while another service holds the lock: one that answers keeps the
  // host; one that is ending lets go of it.
  for (int i = 0; ::flock(lockFd_, LOCK_EX | LOCK_NB) != 0; ++i) {
    const int probe = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const bool alive = probe >= 0 && ::connect(probe, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    if (probe >= 0) ::close(probe);
    if (alive || i == 150) {
      error = "another service runs on " + options_.socketPath.string();
      return false;
    }
    ::usleep(20000);
  }
  ::unlink(options_.socketPath.c_str());  // left by a service that ended without cleaning up
  listenFd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (listenFd_ < 0) {
    error = std::string("socket: ") + std::strerror(errno);
    return false;
  }
  sockaddr_un a = Address(options_.socketPath);
  if (::bind(listenFd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
    error = std::string("bind: ") + std::strerror(errno);
    return false;
  }
  if (::listen(listenFd_, 16) != 0) {
    error = std::string("listen: ") + std::strerror(errno);
    return false;
  }
  return true;
}

int MbnService::Run(int stopFd) {
  // One epoll set for the whole run: the stop pipe, the listening socket,
  // and each client and device as it comes (a poll set rebuilt for every
  // message would cost more than the message).
  epollFd_ = ::epoll_create1(EPOLL_CLOEXEC);
  if (epollFd_ < 0) return 1;
  Watch(stopFd);
  Watch(listenFd_);
  for (auto& [id, c] : clients_) Watch(c->fd);
  for (auto& [node, d] : devices_) Watch(d->fd);
  auto idleSince = Clock::now();
  // The socket file is looked at twice a second, not on every message: a
  // busy service would otherwise pay a file lookup per command.
  constexpr auto kSocketCheck = std::chrono::milliseconds(500);
  auto socketChecked = Clock::now();
  epoll_event events[32];
  for (;;) {
    const int n = ::epoll_wait(epollFd_, events, 32, 500);
    if (n < 0 && errno != EINTR) return 1;
    for (int i = 0; i < n; ++i)
      if (events[i].data.fd == stopFd) return 0;
    if (const auto now = Clock::now(); n == 0 || now - socketChecked >= kSocketCheck) {
      socketChecked = now;
      if (std::error_code ec; !std::filesystem::exists(options_.socketPath, ec)) return 0;  // the host root went away
    }
    if (clients_.empty()) {
      if (Clock::now() - idleSince > std::chrono::milliseconds(options_.idleExitMs)) return 0;
    } else {
      idleSince = Clock::now();
    }
    for (int i = 0; i < n; ++i) {
      const int fd = events[i].data.fd;
      if (fd == listenFd_) {
        Accept();
        continue;
      }
      // An earlier event of this round may have dropped the owner (a device
      // that hung up takes its clients along).
      if (const int id = ClientOf(fd)) {
        ReadClient(id);
      } else if (const std::string node = DeviceOf(fd); !node.empty()) {
        ReadDevice(node);
      }
    }
    if (!clients_.empty()) idleSince = Clock::now();
  }
}

void MbnService::Watch(int fd) {
  if (epollFd_ < 0) return;
  epoll_event e{};
  e.events = EPOLLIN;
  e.data.fd = fd;
  ::epoll_ctl(epollFd_, EPOLL_CTL_ADD, fd, &e);
}

void MbnService::Unwatch(int fd) {
  if (epollFd_ >= 0) ::epoll_ctl(epollFd_, EPOLL_CTL_DEL, fd, nullptr);
}

int MbnService::ClientOf(int fd) const {
  for (const auto& [id, c] : clients_)
    if (c->fd == fd) return id;
  return 0;
}

std::string MbnService::DeviceOf(int fd) const {
  for (const auto& [node, d] : devices_)
    if (d->fd == fd) return node;
  return {};
}

void MbnService::Accept() {
  for (;;) {
    const int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
    if (fd < 0) return;
    auto c = std::make_unique<Client>();
    c->fd = fd;
    clients_[nextClient_++] = std::move(c);
    Watch(fd);
  }
}

void MbnService::DropClient(int id) {
  auto it = clients_.find(id);
  if (it == clients_.end()) return;
  // Its commands still under way: their completions go nowhere.
  for (auto& [node, d] : devices_)
    std::erase_if(d->routes, [id](const auto& r) { return r.second.client == id; });
  Unwatch(it->second->fd);
  ::close(it->second->fd);
  clients_.erase(it);
}

void MbnService::ReadClient(int id) {
  Client* c = clients_.at(id).get();
  std::uint8_t buf[4096];
  const ssize_t n = ::recv(c->fd, buf, sizeof buf, 0);
  if (n < 0 && (errno == EAGAIN || errno == EINTR)) return;
  if (n <= 0) {
    DropClient(id);
    return;
  }
  std::size_t used = 0;
  if (!c->named) {
    while (used < static_cast<std::size_t>(n) && buf[used] != '\n') c->hello.push_back(static_cast<char>(buf[used++]));
    if (used == static_cast<std::size_t>(n)) {
      if (c->hello.size() > kMaxHello) DropClient(id);
      return;
    }
    ++used;  // the line end
    if (c->hello.rfind(kHelloPrefix, 0) != 0) {
      Log("a client without a device name was turned away");
      DropClient(id);
      return;
    }
    c->node = c->hello.substr(std::strlen(kHelloPrefix));
    c->named = true;
    if (!OpenDevice(c->node)) {
      DropClient(id);
      return;
    }
  }
  c->reader.Feed(buf + used, static_cast<std::size_t>(n) - used);
  std::string error;
  std::vector<mbim::Message> messages;
  while (auto transfer = c->reader.Next(&error)) {
    auto outcome = c->assembler.Add(*transfer);
    if (outcome.result == mbim::MessageAssembler::Result::kMessage) messages.push_back(std::move(outcome.message));
  }
  for (auto& m : messages) {
    if (!clients_.count(id)) return;
    OnClientMessage(id, std::move(m));
  }
}

void MbnService::OnClientMessage(int id, mbim::Message m) {
  Client* c = clients_.at(id).get();
  auto dit = devices_.find(c->node);
  if (dit == devices_.end()) {
    DropClient(id);
    return;
  }
  Device* d = dit->second.get();
  switch (m.type) {
    case mbim::kOpenMsg:
      c->opened = true;
      c->maxTransfer = std::clamp(m.maxControlTransfer, mbim::kMinControlTransfer, mbim::kMaxControlTransfer);
      SendTo(c->fd, true, mbim::Message::OpenDone(m.transactionId, mbim::kStatusSuccess), c->maxTransfer);
      return;
    case mbim::kCloseMsg:
      c->opened = false;
      SendTo(c->fd, true, mbim::Message::CloseDone(m.transactionId, mbim::kStatusSuccess), c->maxTransfer);
      return;
    case mbim::kCommandMsg: {
      if (!c->opened) {
        SendTo(c->fd, true, mbim::Message::FunctionError(m.transactionId, mbim::kErrorNotOpened), c->maxTransfer);
        return;
      }
      if (d->routes.size() >= kMaxRoutes) d->routes.erase(d->routes.begin());  // the oldest waits no more
      std::uint32_t tid = d->nextTid++;
      if (d->nextTid >= kOwnTid) d->nextTid = 1;
      d->routes[tid] = {id, m.transactionId};
      m.transactionId = tid;
      if (!SendTo(d->fd, false, m, d->maxTransfer)) DropDevice(c->node, "the device takes no data");
      return;
    }
    default:
      return;  // host errors and the like stay with the service
  }
}

MbnService::Device* MbnService::OpenDevice(const std::string& node) {
  if (auto it = devices_.find(node); it != devices_.end()) return it->second.get();
  const int fd = ::open(node.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    Log("open " + node + ": " + std::strerror(errno));
    return nullptr;
  }
  if (::isatty(fd)) {
    termios t{};
    if (::tcgetattr(fd, &t) == 0) {
      ::cfmakeraw(&t);
      ::tcsetattr(fd, TCSANOW, &t);
    }
    ::tcflush(fd, TCIFLUSH);
  }
  auto d = std::make_unique<Device>();
  d->fd = fd;
  // The service's own OPEN; the answer is waited for here.
  if (!SendTo(fd, false, mbim::Message::Open(kOwnTid, mbim::kMaxControlTransfer), mbim::kMaxControlTransfer)) {
    ::close(fd);
    return nullptr;
  }
  const auto deadline = Clock::now() + std::chrono::milliseconds(kOpenTimeoutMs);
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    pollfd p{fd, POLLIN, 0};
    if (left <= 0 || ::poll(&p, 1, static_cast<int>(left)) <= 0 || !(p.revents & POLLIN)) break;
    std::uint8_t buf[4096];
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n <= 0) break;
    d->reader.Feed(buf, static_cast<std::size_t>(n));
    std::string error;
    while (auto transfer = d->reader.Next(&error)) {
      auto outcome = d->assembler.Add(*transfer);
      if (outcome.result == mbim::MessageAssembler::Result::kMessage && outcome.message.type == mbim::kOpenDone &&
          outcome.message.transactionId == kOwnTid) {
        if (outcome.message.status != mbim::kStatusSuccess) break;
        Device* out = d.get();
        devices_[node] = std::move(d);
        Watch(out->fd);
        return out;
      }
    }
  }
  Log("the function on " + node + " did not open");
  ::close(fd);
  return nullptr;
}

void MbnService::ReadDevice(const std::string& node) {
  auto it = devices_.find(node);
  if (it == devices_.end()) return;
  Device* d = it->second.get();
  std::uint8_t buf[4096];
  const ssize_t n = ::read(d->fd, buf, sizeof buf);
  if (n < 0 && (errno == EAGAIN || errno == EINTR)) return;
  if (n <= 0) {
    DropDevice(node, n == 0 ? "device closed" : std::strerror(errno));
    return;
  }
  d->reader.Feed(buf, static_cast<std::size_t>(n));
  std::string error;
  std::vector<mbim::Message> messages;
  while (auto transfer = d->reader.Next(&error)) {
    auto outcome = d->assembler.Add(*transfer);
    if (outcome.result == mbim::MessageAssembler::Result::kMessage) messages.push_back(std::move(outcome.message));
  }
  for (auto& m : messages) OnDeviceMessage(node, std::move(m));
}

void MbnService::OnDeviceMessage(const std::string& node, mbim::Message m) {
  auto dit = devices_.find(node);
  if (dit == devices_.end()) return;
  Device* d = dit->second.get();
  if (m.type == mbim::kIndicateStatusMsg) {
    for (auto& [id, c] : clients_)
      if (c->named && c->node == node && c->opened) SendTo(c->fd, true, m, c->maxTransfer);
    return;
  }
  if (m.type != mbim::kCommandDone && m.type != mbim::kFunctionErrorMsg) return;
  auto r = d->routes.find(m.transactionId);
  if (r == d->routes.end()) return;  // its client went away, or nobody asked
  const Route route = r->second;
  d->routes.erase(r);
  auto c = clients_.find(route.client);
  if (c == clients_.end()) return;
  m.transactionId = route.clientTid;
  SendTo(c->second->fd, true, m, c->second->maxTransfer);
}

void MbnService::DropDevice(const std::string& node, const std::string& why) {
  auto it = devices_.find(node);
  if (it == devices_.end()) return;
  Log(node + " lost: " + why);
  Unwatch(it->second->fd);
  ::close(it->second->fd);
  devices_.erase(it);
  std::vector<int> gone;
  for (auto& [id, c] : clients_)
    if (c->named && c->node == node) gone.push_back(id);
  for (int id : gone) DropClient(id);
}

bool MbnService::SendTo(int fd, bool socket, const mbim::Message& m, std::uint32_t maxTransfer) {
  for (const auto& transfer : mbim::Encode(m, maxTransfer))
    if (!WriteAll(fd, socket, transfer.data(), transfer.size())) return false;
  return true;
}

}  // namespace mbn_service
