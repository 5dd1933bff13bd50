// Whether a device node is a port, decided before it is opened: opening
// some other character devices has effects of its own (a watchdog starts on
// open), so a path from the device table is opened only once it is known to
// be a tty or a WWAN port.
#pragma once

#include <string>

namespace serial::detail {

enum class NodeKind {
  kNone,
  kTty,       // a character device of the tty class (serial ports, USB serial and modem ports, pty slaves)
  kWwanPort,  // a WWAN port's character device (an AT port of a PCI module): no line settings
};

NodeKind PortNodeKind(const std::string& path);

inline bool IsTtyNode(const std::string& path) { return PortNodeKind(path) == NodeKind::kTty; }

}  // namespace serial::detail
