// The line settings a tty holds (speed, framing, flow control), read and
// applied through the kernel's termios2 calls so that any baud rate works.
#pragma once

#include "win32/types.h"

namespace serial::detail {

enum class Parity : BYTE { None, Odd, Even, Mark, Space };

struct LineSettings {
  DWORD baud = 9600;
  BYTE byteSize = 8;  // 5 to 8
  Parity parity = Parity::None;
  bool parityCheck = false;  // check received parity (INPCK)
  bool twoStopBits = false;  // two stop bits (1.5 with five data bits)
  bool ctsRtsFlow = false;
  bool outX = false;  // stop sending on XOFF from the other side
  bool inX = false;   // send XOFF / XON as the input queue fills and drains
  char xonChar = 0x11;
  char xoffChar = 0x13;

  bool operator==(const LineSettings&) const = default;
};

// Each returns false with errno set.
bool ReadLineSettings(int fd, LineSettings& out);
bool ApplyLineSettings(int fd, const LineSettings& settings);
// Raw mode: no echo, no line editing, no character translation, no signals,
// receiver on, modem-status lines ignored, reads return once a byte is there.
bool MakeRaw(int fd);

}  // namespace serial::detail
