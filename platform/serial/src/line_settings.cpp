// Speeds with a standard code (921600 and 1500000 among them) are set with
// it, so that every other user of the tty reads them as usual; any other rate
// (250000, say) goes to the kernel as a plain number through termios2
// (TCGETS2 / TCSETS2 with BOTHER). This file uses the kernel's own termios
// definitions; the C library's <termios.h> must not be included beside them.
#include "line_settings.h"

#include <asm/termbits.h>
#include <sys/ioctl.h>

namespace serial::detail {

namespace {

struct StandardSpeed {
  DWORD baud;
  tcflag_t code;
};

constexpr StandardSpeed kStandardSpeeds[] = {
    {50, B50},           {75, B75},           {110, B110},         {134, B134},         {150, B150},
    {200, B200},         {300, B300},         {600, B600},         {1200, B1200},       {1800, B1800},
    {2400, B2400},       {4800, B4800},       {9600, B9600},       {19200, B19200},     {38400, B38400},
    {57600, B57600},     {115200, B115200},   {230400, B230400},   {460800, B460800},   {500000, B500000},
    {576000, B576000},   {921600, B921600},   {1000000, B1000000}, {1152000, B1152000}, {1500000, B1500000},
    {2000000, B2000000}, {2500000, B2500000}, {3000000, B3000000}, {3500000, B3500000}, {4000000, B4000000},
};

tcflag_t SpeedCode(DWORD baud) {
  for (const auto& s : kStandardSpeeds)
    if (s.baud == baud) return s.code;
  return BOTHER;
}

bool Get(int fd, termios2& t) { return ::ioctl(fd, TCGETS2, &t) == 0; }
bool Set(int fd, const termios2& t) { return ::ioctl(fd, TCSETS2, &t) == 0; }

tcflag_t SizeFlag(BYTE byteSize) {
  switch (byteSize) {
    case 5:
      return CS5;
    case 6:
      return CS6;
    case 7:
      return CS7;
    default:
      return CS8;
  }
}

BYTE ByteSize(tcflag_t cflag) {
  switch (cflag & CSIZE) {
    case CS5:
      return 5;
    case CS6:
      return 6;
    case CS7:
      return 7;
    default:
      return 8;
  }
}

}  // namespace

bool ReadLineSettings(int fd, LineSettings& out) {
  termios2 t{};
  if (!Get(fd, t)) return false;
  out.baud = t.c_ospeed;
  out.byteSize = ByteSize(t.c_cflag);
  if (!(t.c_cflag & PARENB))
    out.parity = Parity::None;
  else if (t.c_cflag & CMSPAR)
    out.parity = (t.c_cflag & PARODD) ? Parity::Mark : Parity::Space;
  else
    out.parity = (t.c_cflag & PARODD) ? Parity::Odd : Parity::Even;
  out.parityCheck = (t.c_iflag & INPCK) != 0;
  out.twoStopBits = (t.c_cflag & CSTOPB) != 0;
  out.ctsRtsFlow = (t.c_cflag & CRTSCTS) != 0;
  out.outX = (t.c_iflag & IXON) != 0;
  out.inX = (t.c_iflag & IXOFF) != 0;
  out.xonChar = static_cast<char>(t.c_cc[VSTART]);
  out.xoffChar = static_cast<char>(t.c_cc[VSTOP]);
  return true;
}

bool ApplyLineSettings(int fd, const LineSettings& s) {
  termios2 t{};
  if (!Get(fd, t)) return false;
  // The input speed follows the output speed (zero input bits).
  t.c_cflag &= ~(CBAUD | (CBAUD << IBSHIFT));
  t.c_cflag |= SpeedCode(s.baud);
  t.c_ospeed = s.baud;
  t.c_ispeed = s.baud;

  t.c_cflag &= ~(CSIZE | PARENB | PARODD | CMSPAR | CSTOPB | CRTSCTS);
  t.c_cflag |= SizeFlag(s.byteSize);
  switch (s.parity) {
    case Parity::None:
      break;
    case Parity::Odd:
      t.c_cflag |= PARENB | PARODD;
      break;
    case Parity::Even:
      t.c_cflag |= PARENB;
      break;
    case Parity::Mark:
      t.c_cflag |= PARENB | PARODD | CMSPAR;
      break;
    case Parity::Space:
      t.c_cflag |= PARENB | CMSPAR;
      break;
  }
  if (s.twoStopBits) t.c_cflag |= CSTOPB;
  if (s.ctsRtsFlow) t.c_cflag |= CRTSCTS;

  t.c_iflag &= ~(INPCK | IXON | IXOFF | IXANY);
  if (s.parityCheck) t.c_iflag |= INPCK;
  if (s.outX) t.c_iflag |= IXON;
  if (s.inX) t.c_iflag |= IXOFF;
  t.c_cc[VSTART] = static_cast<cc_t>(s.xonChar);
  t.c_cc[VSTOP] = static_cast<cc_t>(s.xoffChar);
  return Set(fd, t);
}

bool MakeRaw(int fd) {
  termios2 t{};
  if (!Get(fd, t)) return false;
  t.c_iflag &= ~(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON | IXOFF | IXANY | IUCLC | IMAXBEL);
  t.c_oflag &= ~OPOST;
  t.c_lflag &= ~(ECHO | ECHONL | ECHOE | ECHOK | ICANON | ISIG | IEXTEN);
  t.c_cflag &= ~(CSIZE | PARENB);
  t.c_cflag |= CS8 | CREAD | CLOCAL;
  // One byte satisfies a read; with the descriptor non-blocking an empty
  // queue gives EAGAIN, so a read of 0 bytes always means a hang-up.
  t.c_cc[VMIN] = 1;
  t.c_cc[VTIME] = 0;
  return Set(fd, t);
}

}  // namespace serial::detail
