/*
 * Opens the socket a machine's device events arrive on, turns one datagram into a Uevent and tells
 * whether it concerns the device table. OpenUeventSocket chooses between netlink and a Unix socket
 * by root; the caller owns the descriptor and does the reading. The bytes of one datagram go to
 * ParseUevent, and its result to ChangesDeviceTable. The calls share no state but a counter that
 * keeps socket names apart.
 */
#include "uevent_reader.h"

#include <linux/netlink.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <string_view>
#include <system_error>

namespace win32::devices::detail {

namespace {

constexpr unsigned kKernelGroup = 1;

// Compares file identity, not spelling, so "/." counts as the real root. An error, such as a
// missing folder, gives false and leads to the synthetic branch.
bool IsRealRoot(const std::filesystem::path& linuxRoot) {
  std::error_code ec;
  return std::filesystem::equivalent(linuxRoot, "/", ec);
}

}  // namespace

std::optional<Uevent> ParseUevent(const char* data, std::size_t size) {
  if (!data || size == 0 || size > kMaxUeventBytes) return std::nullopt;
  const std::string_view all(data, size);
  std::size_t pos = 0;
  // Yields the next NUL-ended part. An empty part is still a value; nullopt means the data is used
  // up. A last part without a NUL runs to the end of the data.
  const auto next = [&]() -> std::optional<std::string_view> {
    if (pos >= all.size()) return std::nullopt;
    std::size_t end = all.find('\0', pos);
    if (end == std::string_view::npos) end = all.size();
    const std::string_view part = all.substr(pos, end - pos);
    pos = end + 1;
    return part;
  };
  const auto header = next();
  if (!header) return std::nullopt;
  const std::size_t at = header->find('@');
  // Needs text on both sides of the "@", which also makes front() below valid. "add@/devices/x"
  // has at = 3.
  if (at == 0 || at == std::string_view::npos || at + 1 >= header->size()) return std::nullopt;
  Uevent e;
  e.action = std::string(header->substr(0, at));
  e.devpath = std::string(header->substr(at + 1));
  if (e.devpath.front() != '/') return std::nullopt;
  while (auto field = next()) {
    if (field->empty()) continue;  // a trailing NUL
    const std::size_t eq = field->find('=');
    if (eq == 0 || eq == std::string_view::npos) return std::nullopt;
    // Counts distinct keys, since a repeated key overwrites its earlier value. Once 64 are stored,
    // any further field is refused, even a repeat.
    if (e.fields.size() >= kMaxUeventFields) return std::nullopt;
    e.fields[std::string(field->substr(0, eq))] = std::string(field->substr(eq + 1));
  }
  if (auto it = e.fields.find("SUBSYSTEM"); it != e.fields.end()) e.subsystem = it->second;
  if (auto it = e.fields.find("DEVNAME"); it != e.fields.end()) e.devname = it->second;
  if (auto it = e.fields.find("ACTION"); it != e.fields.end() && it->second != e.action) return std::nullopt;
  return e;
}

bool ChangesDeviceTable(const Uevent& event) {
  static constexpr std::string_view kSubsystems[] = {"pci", "wwan", "tty", "net", "usb", "usbmisc", "usb-serial"};
  static constexpr std::string_view kActions[] = {"add", "remove", "change", "move", "bind", "unbind"};
  bool subsystem = false, action = false;
  for (auto s : kSubsystems) subsystem = subsystem || event.subsystem == s;
  for (auto a : kActions) action = action || event.action == a;
  return subsystem && action;
}

std::filesystem::path UeventSocketFolder(const std::filesystem::path& linuxRoot) {
  return linuxRoot / "run" / "uevent";
}

int OpenUeventSocket(const std::filesystem::path& linuxRoot) {
  if (IsRealRoot(linuxRoot)) {
    const int fd = ::socket(AF_NETLINK, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, NETLINK_KOBJECT_UEVENT);
    if (fd < 0) return -1;
    sockaddr_nl addr{};
    addr.nl_family = AF_NETLINK;
    addr.nl_groups = kKernelGroup;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
      // close() may change errno, so the bind error is kept for the caller.
      const int error = errno;
      ::close(fd);
      errno = error;
      return -1;
    }
    return fd;
  }
  // A synthetic machine: one datagram socket per listener.
  static std::atomic<unsigned> serial{0};
  const std::filesystem::path folder = UeventSocketFolder(linuxRoot);
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  const std::string path =
      (folder / (std::to_string(::getpid()) + "-" + std::to_string(serial.fetch_add(1)) + ".sock")).string();
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  // An equal length is refused too, because the terminating NUL must fit in sun_path.
  if (path.size() >= sizeof addr.sun_path) {
    errno = ENAMETOOLONG;
    return -1;
  }
  std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
  const int fd = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  ::unlink(path.c_str());
  // bind() fails on an existing name, so a socket file left by an earlier process with the same
  // pid is unlinked first.
  if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    const int error = errno;
    ::close(fd);
    errno = error;
    return -1;
  }
  return fd;
}

}  // namespace win32::devices::detail
