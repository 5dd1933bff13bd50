// Between the Win32 device-control block and the tty's line settings.
#pragma once

#include "line_settings.h"
#include "win32/comm.h"

namespace serial::detail {

// The DCB a port reports before anyone set one: binary mode, DTR and RTS on,
// the tty's XON / XOFF characters.
DCB DefaultDcb();

// False for settings no port can take: baud 0, byte size outside 5..8, an
// unknown parity or stop-bit code, 1.5 stop bits with more than five data
// bits or 2 with five, an unknown DTR mode, or equal XON and XOFF characters
// while XON/XOFF flow control is on.
bool IsValidDcb(const DCB& dcb);

LineSettings ToLineSettings(const DCB& dcb);

// `kept` with the fields the tty holds replaced by `line`'s.
DCB ToDcb(const LineSettings& line, const DCB& kept);

}  // namespace serial::detail
