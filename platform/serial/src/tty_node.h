// Whether a device node is a terminal, decided before it is opened: opening
// some other character devices has effects of its own (a watchdog starts on
// open), so a path from the device table is opened only once it is known to
// be a tty.
#pragma once

#include <string>

namespace serial::detail {

// True for a character device of the tty class (serial ports, USB serial and
// modem ports, pty slaves).
bool IsTtyNode(const std::string& path);

}  // namespace serial::detail
