// The Win32 error code that stands for a failed POSIX call on a tty.
#pragma once

#include "win32/types.h"

namespace serial::detail {

DWORD Win32ErrorFromErrno(int error);

// True for the errors a tty gives once the device behind it went away (a pty
// whose master closed, an unplugged USB port).
bool IsHangUpErrno(int error);

}  // namespace serial::detail
