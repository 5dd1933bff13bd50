// The kernel's device events (uevents): the reader of one message and the
// socket they come on. A message is "ACTION@DEVPATH" and then "KEY=VALUE"
// fields, each ended by a NUL. On the real machine they come from the
// kernel's netlink group; a machine under a synthetic root (tests) gets them
// as datagrams on a socket of its own in <linux root>/run/uevent/, where
// whoever changes the tree sends them.
#pragma once

#include <cstddef>
#include <filesystem>
#include <map>
#include <optional>
#include <string>

namespace win32::devices::detail {

struct Uevent {
  std::string action;     // add, remove, change, move, bind, unbind, ...
  std::string devpath;    // /devices/...
  std::string subsystem;  // SUBSYSTEM=
  std::string devname;    // DEVNAME=, empty when none
  std::map<std::string, std::string> fields;
};

inline constexpr std::size_t kMaxUeventBytes = 8192;
inline constexpr std::size_t kMaxUeventFields = 64;

// The message as the kernel sends it; nullopt for anything else (a message of
// the device manager's own group, a header without "@", a field without "=",
// more than kMaxUeventFields fields or more than kMaxUeventBytes bytes).
std::optional<Uevent> ParseUevent(const char* data, std::size_t size);

// Whether the event may change what the machine's device table holds.
bool ChangesDeviceTable(const Uevent& event);

// The socket the events of the machine under `linuxRoot` come on, opened
// non-blocking; -1 when it cannot be opened (errno says why).
int OpenUeventSocket(const std::filesystem::path& linuxRoot);
// The folder where a synthetic root's event sockets lie.
std::filesystem::path UeventSocketFolder(const std::filesystem::path& linuxRoot);

}  // namespace win32::devices::detail
