#include "mbn_service.h"

#include <fcntl.h>
#include <sys/epoll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "mbn/mbim_functions.h"
#include "mbn/mbim_status.h"
#include "win32/device_access.h"
#include "win32/device_table.h"
#include "win32/text.h"

namespace mbn_service {

namespace {

constexpr const char* kHelloPrefix = "KT590MBN";
constexpr std::size_t kMaxHello = 512;
// A device's own OPEN and CLOSE use ids the clients' commands never get.
constexpr std::uint32_t kOwnTid = 0xFFFFFF00;
constexpr std::size_t kMaxRoutes = 4096;
constexpr std::size_t kTidOffset = 8;  // in the header: type, length, transaction id

std::uint32_t ReadU32(const mbim::Bytes& b, std::size_t at) {
  if (b.size() < at + 4) return 0;
  return static_cast<std::uint32_t>(b[at]) | static_cast<std::uint32_t>(b[at + 1]) << 8 |
         static_cast<std::uint32_t>(b[at + 2]) << 16 | static_cast<std::uint32_t>(b[at + 3]) << 24;
}

void PatchTid(mbim::Bytes& transfer, std::uint32_t tid) {
  for (std::size_t i = 0; i < 4; ++i) transfer[kTidOffset + i] = static_cast<std::uint8_t>(tid >> (8 * i));
}

sockaddr_un Address(const std::filesystem::path& path) {
  sockaddr_un a{};
  a.sun_family = AF_UNIX;
  std::strncpy(a.sun_path, path.c_str(), sizeof a.sun_path - 1);
  return a;
}

// A client's text as a log line may show it: printable ASCII, bounded.
std::string Shown(const std::string& text) {
  std::string out;
  for (unsigned char c : text) {
    if (out.size() >= 80) return out + "...";
    out.push_back(c >= 0x20 && c < 0x7F ? static_cast<char>(c) : '?');
  }
  return out;
}

// The socket's folder, made 0700 whatever the umask: an existing one must be
// a real folder of this user, and is narrowed to 0700.
bool MakePrivateFolder(const std::filesystem::path& folder, std::string& error) {
  std::error_code ec;
  std::filesystem::create_directories(folder.parent_path(), ec);
  if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
    error = "mkdir " + folder.string() + ": " + std::strerror(errno);
    return false;
  }
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  struct stat st {};
  if (fd < 0 || ::fstat(fd, &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid() ||
      ::fchmod(fd, 0700) != 0) {
    error = folder.string() + " is not a folder of this user";
    if (fd >= 0) ::close(fd);
    return false;
  }
  ::close(fd);
  return true;
}

// Whether a transfer the assembler made a whole message of is that message
// by itself (not the last of several fragments): then it can go on as it
// came, with only its transaction id changed.
bool WholeInOne(const mbim::Bytes& transfer) {
  const std::uint32_t type = ReadU32(transfer, 0);
  return !mbim::IsFragmentable(type) ||
         (transfer.size() >= mbim::kHeaderSize + mbim::kFragmentHeaderSize && ReadU32(transfer, mbim::kHeaderSize) == 1);
}

}  // namespace

MbnService::MbnService(Options options) : options_(std::move(options)) {
  if (options_.deviceTable.empty()) options_.deviceTable = win32::devices::TablePath();
}

MbnService::~MbnService() {
  for (auto& [id, c] : clients_) ::close(c->fd);
  for (auto& [node, d] : devices_) {
    if (d->open) {
      for (const auto& transfer : mbim::Encode(mbim::Message::Close(kOwnTid + 1), d->maxTransfer))
        if (!d->out.Push(transfer.data(), transfer.size())) break;
      d->out.Write(d->fd, false);  // what the device takes now; the service does not wait
    }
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
  std::fflush(stderr);
}

bool MbnService::Listen(std::string& error) {
  const std::filesystem::path folder = options_.socketPath.parent_path();
  if (!MakePrivateFolder(folder, error)) return false;
  // One service per host root: the lock is held for the service's life, so
  // a second one started meanwhile never takes the socket from the first.
  const std::filesystem::path lockPath = folder / "service.lock";
  lockFd_ = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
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
  // The socket is made 0600 (not as the umask would have it) before anyone
  // can connect; the folder's 0700 already keeps other users out.
  sockaddr_un a = Address(options_.socketPath);
  const mode_t mask = ::umask(0177);
  const int bound = ::bind(listenFd_, reinterpret_cast<sockaddr*>(&a), sizeof a);
  const int bindErrno = errno;
  ::umask(mask);
  if (bound != 0) {
    error = std::string("bind: ") + std::strerror(bindErrno);
    return false;
  }
  if (::chmod(options_.socketPath.c_str(), 0600) != 0 || ::listen(listenFd_, 16) != 0) {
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
  Watch(stopFd, false);
  Watch(listenFd_, false);
  auto idleSince = Clock::now();
  // The socket file is looked at twice a second, not on every message: a
  // busy service would otherwise pay a file lookup per command.
  constexpr auto kSocketCheck = std::chrono::milliseconds(500);
  auto socketChecked = Clock::now();
  epoll_event events[32];
  for (;;) {
    const int wait = CheckOpenDeadlines(500);
    ReapClients();
    const int n = ::epoll_wait(epollFd_, events, 32, wait);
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
      const std::uint32_t what = events[i].events;
      if (fd == listenFd_) {
        Accept();
        continue;
      }
      // An earlier event of this round may have dropped the owner (a device
      // that hung up takes its clients along).
      if (const int id = ClientOf(fd)) {
        if (what & EPOLLOUT) FlushClient(id);
        if ((what & (EPOLLIN | EPOLLHUP | EPOLLERR)) && ClientOf(fd)) ReadClient(id);
      } else if (const std::string node = DeviceOf(fd); !node.empty()) {
        if (what & EPOLLOUT) FlushDevice(node);
        if ((what & (EPOLLIN | EPOLLHUP | EPOLLERR)) && !DeviceOf(fd).empty()) ReadDevice(node);
      }
    }
    if (!clients_.empty()) idleSince = Clock::now();
  }
}

void MbnService::Watch(int fd, bool out) {
  if (epollFd_ < 0) return;
  epoll_event e{};
  e.events = EPOLLIN | (out ? EPOLLOUT : 0u);
  e.data.fd = fd;
  if (::epoll_ctl(epollFd_, EPOLL_CTL_MOD, fd, &e) != 0) ::epoll_ctl(epollFd_, EPOLL_CTL_ADD, fd, &e);
}

void MbnService::Unwatch(int fd) {
  if (epollFd_ >= 0) ::epoll_ctl(epollFd_, EPOLL_CTL_DEL, fd, nullptr);
}

int MbnService::ClientOf(int fd) const {
  for (const auto& [id, c] : clients_)
    if (c->fd == fd && !c->gone) return id;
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
    // Only this user's processes (and root's) use this user's modules.
    ucred peer{};
    socklen_t size = sizeof peer;
    if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0 ||
        (peer.uid != ::geteuid() && peer.uid != 0)) {
      Log("a client of user " + std::to_string(peer.uid) + " (process " + std::to_string(peer.pid) +
          ") was turned away: the service serves only its own user");
      ::close(fd);
      continue;
    }
    auto c = std::make_unique<Client>();
    c->fd = fd;
    clients_[nextClient_++] = std::move(c);
    Watch(fd, false);
  }
}

void MbnService::DropClient(int id, const std::string& why) {
  auto it = clients_.find(id);
  if (it == clients_.end() || it->second->gone) return;
  if (!why.empty()) Log("client " + std::to_string(id) + " dropped: " + why);
  it->second->gone = true;
  // Its commands still under way: their completions go nowhere.
  for (auto& [node, d] : devices_)
    std::erase_if(d->routes, [id](const auto& r) { return r.second.client == id; });
  Unwatch(it->second->fd);
}

void MbnService::ReapClients() {
  for (auto it = clients_.begin(); it != clients_.end();) {
    if (it->second->gone) {
      ::close(it->second->fd);
      it = clients_.erase(it);
    } else {
      ++it;
    }
  }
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
  if (c->state == ClientState::kHello) {
    while (used < static_cast<std::size_t>(n) && buf[used] != '\n' && c->hello.size() <= kMaxHello)
      c->hello.push_back(static_cast<char>(buf[used++]));
    if (c->hello.size() > kMaxHello) {
      DropClient(id, "its first line is too long");
      return;
    }
    if (used == static_cast<std::size_t>(n)) return;
    ++used;  // the line end
    OnHello(id);
    if (c->gone) return;
  }
  if (used == static_cast<std::size_t>(n)) return;
  if (c->state != ClientState::kReady) {
    // MBIM before the service said OK: the client does not follow the protocol.
    DropClient(id, "it sent messages before its function was open");
    return;
  }
  c->reader.Feed(buf + used, static_cast<std::size_t>(n) - used);
  std::string error;
  // Each message, or the function error that answers a transfer the service
  // cannot take (as the device would answer it, at once, rather than not
  // at all).
  std::vector<Incoming> messages;
  while (auto transfer = c->reader.Next(&error)) {
    auto outcome = c->assembler.Add(*transfer);
    if (outcome.result == mbim::MessageAssembler::Result::kMessage) {
      Incoming in{false, std::move(outcome.message), {}};
      if (WholeInOne(*transfer)) in.raw = std::move(*transfer);
      messages.push_back(std::move(in));
    } else if (outcome.result == mbim::MessageAssembler::Result::kError) {
      messages.push_back({true, mbim::Message::FunctionError(outcome.transactionId, outcome.error), {}});
    }
  }
  for (auto& in : messages) {
    if (c->gone) return;
    if (in.refusal)
      ToClient(id, in.message);
    else
      OnClientMessage(id, std::move(in));
  }
}

void MbnService::OnHello(int id) {
  Client* c = clients_.at(id).get();
  std::string line = c->hello;
  if (!line.empty() && line.back() == '\r') line.pop_back();
  if (line.rfind(kHelloPrefix, 0) != 0 || (line.size() > std::strlen(kHelloPrefix) && line[std::strlen(kHelloPrefix)] != ' ')) {
    Log("client " + std::to_string(id) + " turned away: its first line names no function");
    AnswerHello(id, "the first line must be \"KT590MBN <interface id>\"");
    return;
  }
  const std::string wanted = line.size() > std::strlen(kHelloPrefix) ? line.substr(std::strlen(kHelloPrefix) + 1) : "";
  // The function is looked up in the host's device table: the node behind it
  // is the table's, never the client's.
  const auto functions = mbim::ListFunctions(win32::devices::Load(options_.deviceTable));
  const mbim::FunctionRow* found = nullptr;
  const std::wstring wantedId = win32::Utf8ToWide(wanted);
  for (const auto& f : functions)
    if (wanted.empty() || mbim::SameFunctionId(f.id, wantedId)) {
      found = &f;
      break;
    }
  if (!found) {
    Log("client " + std::to_string(id) + " asked for \"" + Shown(wanted) +
        "\", which is no Mobile Broadband function of the device table");
    AnswerHello(id, wanted.empty() ? "the device table lists no Mobile Broadband function"
                                   : "no Mobile Broadband function " + Shown(wanted) + " in the device table");
    return;
  }
  c->node = found->node;
  c->state = ClientState::kWaiting;
  std::string error;
  if (!OpenDevice(c->node, error)) {
    AnswerHello(id, error);
    return;
  }
  if (devices_.at(c->node)->open) AnswerHello(id, {});
}

void MbnService::AnswerHello(int id, const std::string& error) {
  Client& c = *clients_.at(id);
  const std::string line = error.empty() ? "OK\n" : "ERROR " + error + "\n";
  ToClientBytes(c, id, reinterpret_cast<const std::uint8_t*>(line.data()), line.size());
  if (!error.empty()) {
    DropClient(id);
    return;
  }
  c.state = ClientState::kReady;
}

void MbnService::OnClientMessage(int id, Incoming in) {
  const mbim::Message& m = in.message;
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
      ToClient(id, mbim::Message::OpenDone(m.transactionId, mbim::kStatusSuccess));
      return;
    case mbim::kCloseMsg:
      if (!c->opened) {
        ToClient(id, mbim::Message::FunctionError(m.transactionId, mbim::kErrorNotOpened));
        return;
      }
      c->opened = false;
      ToClient(id, mbim::Message::CloseDone(m.transactionId, mbim::kStatusSuccess));
      return;
    case mbim::kCommandMsg: {
      if (!c->opened) {
        ToClient(id, mbim::Message::FunctionError(m.transactionId, mbim::kErrorNotOpened));
        return;
      }
      if (d->routes.size() >= kMaxRoutes) d->routes.erase(d->routes.begin());  // the oldest waits no more
      std::uint32_t tid = d->nextTid++;
      if (d->nextTid >= kOwnTid) d->nextTid = 1;
      d->routes[tid] = {id, m.transactionId, m.service, m.cid};
      if (!in.raw.empty() && in.raw.size() <= d->maxTransfer) {
        // The command goes on as it came, under the service's id.
        PatchTid(in.raw, tid);
        ToDeviceBytes(c->node, in.raw);
        return;
      }
      mbim::Message command = m;
      command.transactionId = tid;
      ToDevice(c->node, command);
      return;
    }
    case mbim::kHostErrorMsg:
      return;  // the client's own trouble, which the device need not hear of
    default:
      ToClient(id, mbim::Message::FunctionError(m.transactionId, mbim::kErrorUnknown));
      return;
  }
}

bool MbnService::OpenDevice(const std::string& node, std::string& error) {
  if (devices_.count(node)) return true;
  const int fd = ::open(node.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  struct stat st {};
  if (fd < 0 || ::fstat(fd, &st) != 0 || !S_ISCHR(st.st_mode)) {
    const int why = errno;
    error = fd >= 0                         ? "the function's device " + node + " is no character device"
            : why == EACCES || why == EPERM ? "the function's device " + win32::devices::NoPermissionText(node)
                                            : "the function's device " + node + " cannot be opened: " + std::strerror(why);
    Log(error);
    if (fd >= 0) ::close(fd);
    return false;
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
  d->openDeadline = Clock::now() + kOpenTimeout;
  devices_[node] = std::move(d);
  Watch(fd, false);
  // The service's own OPEN; its OPEN_DONE is waited for by the loop.
  if (ToDevice(node, mbim::Message::Open(kOwnTid, mbim::kMaxControlTransfer))) return true;
  error = "the function's device " + node + " takes no data";
  return false;
}

int MbnService::CheckOpenDeadlines(int cap) {
  const auto now = Clock::now();
  std::vector<std::string> overdue;
  auto next = now + std::chrono::milliseconds(cap);
  for (const auto& [node, d] : devices_) {
    if (d->open) continue;
    if (d->openDeadline <= now)
      overdue.push_back(node);
    else
      next = std::min(next, d->openDeadline);
  }
  for (const auto& node : overdue) DropDevice(node, "the function did not answer its OPEN");
  return static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(next - now).count()) + 1;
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
  std::vector<Incoming> messages;
  while (auto transfer = d->reader.Next(&error)) {
    auto outcome = d->assembler.Add(*transfer);
    if (outcome.result != mbim::MessageAssembler::Result::kMessage) continue;
    Incoming in{false, std::move(outcome.message), {}};
    if (WholeInOne(*transfer)) in.raw = std::move(*transfer);
    messages.push_back(std::move(in));
  }
  for (auto& in : messages) OnDeviceMessage(node, std::move(in));
}

void MbnService::OnDeviceMessage(const std::string& node, Incoming in) {
  mbim::Message& m = in.message;
  auto dit = devices_.find(node);
  if (dit == devices_.end()) return;
  Device* d = dit->second.get();
  if (!d->open) {
    if (m.type != mbim::kOpenDone || m.transactionId != kOwnTid) return;  // left from an earlier host
    if (m.status != mbim::kStatusSuccess) {
      DropDevice(node, "the function refused its OPEN");
      return;
    }
    d->open = true;
    for (auto& [id, c] : clients_)
      if (!c->gone && c->state == ClientState::kWaiting && c->node == node) AnswerHello(id, {});
    return;
  }
  if (m.type == mbim::kIndicateStatusMsg) {
    for (auto& [id, c] : clients_)
      if (!c->gone && c->state == ClientState::kReady && c->node == node && c->opened) ToClient(id, m, in.raw);
    return;
  }
  if (m.type != mbim::kCommandDone && m.type != mbim::kFunctionErrorMsg) return;
  auto r = d->routes.find(m.transactionId);
  if (r == d->routes.end()) return;  // its client went away, or nobody asked
  const Route route = r->second;
  // A completion that names another service or CID is the client's to judge
  // (it drops and logs it); the command still waits for its own.
  if (m.type == mbim::kFunctionErrorMsg || (m.service == route.service && m.cid == route.cid)) d->routes.erase(r);
  if (!clients_.count(route.client)) return;
  m.transactionId = route.clientTid;
  if (!in.raw.empty()) PatchTid(in.raw, route.clientTid);
  ToClient(route.client, m, in.raw);
}

void MbnService::DropDevice(const std::string& node, const std::string& why) {
  auto it = devices_.find(node);
  if (it == devices_.end()) return;
  const bool wasOpen = it->second->open;
  Log(node + " lost: " + why);
  Unwatch(it->second->fd);
  ::close(it->second->fd);
  devices_.erase(it);
  for (auto& [id, c] : clients_) {
    if (c->gone || c->node != node) continue;
    if (c->state == ClientState::kWaiting)
      AnswerHello(id, wasOpen ? "the function's device went away" : why);
    else
      DropClient(id);
  }
}

void MbnService::ToClient(int id, const mbim::Message& m, const mbim::Bytes& raw) {
  auto it = clients_.find(id);
  if (it == clients_.end() || it->second->gone) return;
  Client& c = *it->second;
  if (!raw.empty() && raw.size() <= c.maxTransfer) {
    ToClientBytes(c, id, raw.data(), raw.size());
    return;
  }
  for (const auto& transfer : mbim::Encode(m, c.maxTransfer)) {
    ToClientBytes(c, id, transfer.data(), transfer.size());
    if (c.gone) return;
  }
}

void MbnService::ToClientBytes(Client& c, int id, const std::uint8_t* data, std::size_t size) {
  if (c.gone) return;
  if (!c.out.Push(data, size)) {
    DropClient(id, "it does not read its socket (" + std::to_string(c.out.size()) + " bytes waiting for it)");
    return;
  }
  FlushClient(id);
}

void MbnService::FlushClient(int id) {
  Client& c = *clients_.at(id);
  switch (c.out.Write(c.fd, true)) {
    case OutputQueue::Flush::kFailed:
      DropClient(id);
      return;
    case OutputQueue::Flush::kPending:
      if (!c.watchingOut) Watch(c.fd, c.watchingOut = true);
      return;
    case OutputQueue::Flush::kDone:
      if (c.watchingOut) Watch(c.fd, c.watchingOut = false);
      return;
  }
}

bool MbnService::ToDeviceBytes(const std::string& node, const mbim::Bytes& transfer) {
  Device* d = devices_.at(node).get();
  if (!d->out.Push(transfer.data(), transfer.size())) {
    DropDevice(node, "the device takes no data");
    return false;
  }
  FlushDevice(node);
  return devices_.count(node) != 0;
}

bool MbnService::ToDevice(const std::string& node, const mbim::Message& m) {
  Device* d = devices_.at(node).get();
  for (const auto& transfer : mbim::Encode(m, d->maxTransfer)) {
    if (!d->out.Push(transfer.data(), transfer.size())) {
      DropDevice(node, "the device takes no data");
      return false;
    }
  }
  FlushDevice(node);
  return devices_.count(node) != 0;
}

void MbnService::FlushDevice(const std::string& node) {
  Device& d = *devices_.at(node);
  switch (d.out.Write(d.fd, false)) {
    case OutputQueue::Flush::kFailed:
      DropDevice(node, std::string("write: ") + std::strerror(errno));
      return;
    case OutputQueue::Flush::kPending:
      if (!d.watchingOut) Watch(d.fd, d.watchingOut = true);
      return;
    case OutputQueue::Flush::kDone:
      if (d.watchingOut) Watch(d.fd, d.watchingOut = false);
      return;
  }
}

}  // namespace mbn_service
