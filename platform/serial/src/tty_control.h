// Queue and modem-line control of a tty. Each returns false with errno set.
// A tty without modem lines (a pty) reports none and accepts line changes as
// no-ops.
#pragma once

namespace serial::detail {

bool DiscardInput(int fd);
bool DiscardOutput(int fd);
bool SetDtr(int fd, bool on);
bool SetRts(int fd, bool on);
// Bits of win32/comm.h: MS_CTS_ON, MS_DSR_ON, MS_RING_ON, MS_RLSD_ON.
bool ModemStatus(int fd, unsigned& bits);
bool InputQueued(int fd, unsigned& bytes);
bool OutputQueued(int fd, unsigned& bytes);

}  // namespace serial::detail
