/*
 * Converts between the Win32 control block and the smaller set of settings a tty holds.
 * ToLineSettings drops what the tty cannot express, and ToDcb fills those gaps from an earlier
 * block, so the two are not exact inverses without a suitable `kept`.
 */
#include "dcb_conversion.h"

namespace serial::detail {

DCB DefaultDcb() {
  DCB d{};
  d.DCBlength = sizeof(DCB);
  d.BaudRate = CBR_9600;
  d.fBinary = 1;
  d.fDtrControl = DTR_CONTROL_ENABLE;
  d.fRtsControl = RTS_CONTROL_ENABLE;
  d.XonLim = 2048;
  d.XoffLim = 512;
  d.ByteSize = 8;
  d.Parity = NOPARITY;
  d.StopBits = ONESTOPBIT;
  d.XonChar = 0x11;
  d.XoffChar = 0x13;
  return d;
}

bool IsValidDcb(const DCB& d) {
  if (d.BaudRate == 0) return false;
  if (d.ByteSize < 5 || d.ByteSize > 8) return false;
  if (d.Parity > SPACEPARITY) return false;
  if (d.StopBits > TWOSTOPBITS) return false;
  if (d.StopBits == ONE5STOPBITS && d.ByteSize != 5) return false;
  if (d.StopBits == TWOSTOPBITS && d.ByteSize == 5) return false;
  if (d.fDtrControl > DTR_CONTROL_HANDSHAKE) return false;
  // Equal characters matter only when flow control is on, since stop and resume could not be told
  // apart.
  if ((d.fOutX || d.fInX) && d.XonChar == d.XoffChar) return false;
  return true;
}

LineSettings ToLineSettings(const DCB& d) {
  LineSettings s;
  s.baud = d.BaudRate;
  s.byteSize = d.ByteSize;
  switch (d.Parity) {
    case ODDPARITY:
      s.parity = Parity::Odd;
      break;
    case EVENPARITY:
      s.parity = Parity::Even;
      break;
    case MARKPARITY:
      s.parity = Parity::Mark;
      break;
    case SPACEPARITY:
      s.parity = Parity::Space;
      break;
    // An unknown parity code ends up as none, so IsValidDcb has to reject it beforehand.
    default:
      s.parity = Parity::None;
      break;
  }
  s.parityCheck = d.fParity != 0;
  // 1.5 and 2 stop bits share this flag; ToDcb tells them apart by the byte size, 5 bits meaning
  // 1.5.
  s.twoStopBits = d.StopBits != ONESTOPBIT;
  // The tty has one switch for CTS/RTS handshaking in both directions.
  s.ctsRtsFlow = d.fOutxCtsFlow || d.fRtsControl == RTS_CONTROL_HANDSHAKE;
  s.outX = d.fOutX != 0;
  s.inX = d.fInX != 0;
  s.xonChar = d.XonChar;
  s.xoffChar = d.XoffChar;
  return s;
}

DCB ToDcb(const LineSettings& s, const DCB& kept) {
  // Starting from `kept` preserves fields the line settings lack, such as XonLim and the DTR mode.
  DCB d = kept;
  d.DCBlength = sizeof(DCB);
  d.BaudRate = s.baud;
  d.ByteSize = s.byteSize;
  switch (s.parity) {
    case Parity::None:
      d.Parity = NOPARITY;
      break;
    case Parity::Odd:
      d.Parity = ODDPARITY;
      break;
    case Parity::Even:
      d.Parity = EVENPARITY;
      break;
    case Parity::Mark:
      d.Parity = MARKPARITY;
      break;
    case Parity::Space:
      d.Parity = SPACEPARITY;
      break;
  }
  d.fParity = s.parityCheck;
  d.StopBits = !s.twoStopBits ? ONESTOPBIT : (s.byteSize == 5 ? ONE5STOPBITS : TWOSTOPBITS);
  if (s.ctsRtsFlow) {
    // Which of the two asked for it is remembered; with neither, both.
    if (!kept.fOutxCtsFlow && kept.fRtsControl != RTS_CONTROL_HANDSHAKE) {
      d.fOutxCtsFlow = 1;
      d.fRtsControl = RTS_CONTROL_HANDSHAKE;
    }
  } else {
    // With handshaking off, neither field may still claim it; other RTS modes, such as disabled,
    // stay as kept.
    d.fOutxCtsFlow = 0;
    if (d.fRtsControl == RTS_CONTROL_HANDSHAKE) d.fRtsControl = RTS_CONTROL_ENABLE;
  }
  d.fOutX = s.outX;
  d.fInX = s.inX;
  d.XonChar = s.xonChar;
  d.XoffChar = s.xoffChar;
  return d;
}

}  // namespace serial::detail
