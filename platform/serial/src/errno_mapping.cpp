/*
 * Groups errno values into Win32 codes, with ERROR_GEN_FAILURE for the rest, and separately
 * recognises a lost device.
 */
#include "errno_mapping.h"

#include <cerrno>

#include "win32/errors.h"

namespace serial::detail {

DWORD Win32ErrorFromErrno(int error) {
  switch (error) {
    case ENOENT:
    case ENODEV:
    case ENXIO:
      return ERROR_FILE_NOT_FOUND;
    case EACCES:
    case EPERM:
    case EBUSY:
    case EWOULDBLOCK:
      return ERROR_ACCESS_DENIED;
    case EINVAL:
      return ERROR_INVALID_PARAMETER;
    case ENOTTY:
      return ERROR_INVALID_FUNCTION;
    case ENOMEM:
      return ERROR_NOT_ENOUGH_MEMORY;
    case EMFILE:
    case ENFILE:
      return ERROR_TOO_MANY_OPEN_FILES;
    case EIO:
    case EPIPE:
    case ESHUTDOWN:
      return ERROR_DEVICE_NOT_CONNECTED;
    default:
      return ERROR_GEN_FAILURE;
  }
}

// ENXIO and ENODEV count as a hang-up here but map to ERROR_FILE_NOT_FOUND above, so test the
// errno, not the mapped code.
bool IsHangUpErrno(int error) { return error == EIO || error == ENXIO || error == ENODEV || error == EPIPE; }

}  // namespace serial::detail
