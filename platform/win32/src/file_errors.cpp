/*
 * Maps errno values to Win32 codes and offers the two helpers that set the thread's last error and
 * return FALSE, so that a caller can fail in one return statement. Only ENOENT needs the path: it
 * is split by a look at the parent folder at the time of the call.
 */
#include "file_errors.h"

#include <sys/stat.h>

#include <cerrno>
#include <filesystem>

#include "win32/errors.h"

namespace win32::detail {

namespace {

bool ParentIsFolder(const std::string& nativePath) {
  // A bare name such as "a.txt" has an empty parent, for which the current folder is checked.
  const std::string parent = std::filesystem::path(nativePath).parent_path().string();
  struct stat st {};
  return ::stat(parent.empty() ? "." : parent.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

DWORD Win32ErrorFromErrno(int err, const std::string& nativePath) {
  switch (err) {
    case 0:
      return ERROR_SUCCESS;
    case ENOENT:
      // Without a path there is no folder to look at, and the plain file code is given.
      return nativePath.empty() || ParentIsFolder(nativePath) ? ERROR_FILE_NOT_FOUND : ERROR_PATH_NOT_FOUND;
    case ENOTDIR:
    case ELOOP:
      return ERROR_PATH_NOT_FOUND;
    case EACCES:
    case EPERM:
    case EISDIR:
    case EROFS:
    case ETXTBSY:
      return ERROR_ACCESS_DENIED;
    case EEXIST:
      return ERROR_ALREADY_EXISTS;
    case ENOTEMPTY:
      return ERROR_DIR_NOT_EMPTY;
    case ENOSPC:
    case EDQUOT:
      return ERROR_DISK_FULL;
    case EXDEV:
      return ERROR_NOT_SAME_DEVICE;
    case ENAMETOOLONG:
      return ERROR_FILENAME_EXCED_RANGE;
    case EMFILE:
    case ENFILE:
      return ERROR_TOO_MANY_OPEN_FILES;
    case EBUSY:
      return ERROR_SHARING_VIOLATION;
    case ENOMEM:
      return ERROR_NOT_ENOUGH_MEMORY;
    case EBADF:
      return ERROR_INVALID_HANDLE;
    case EINVAL:
      return ERROR_INVALID_PARAMETER;
    case ESPIPE:
      return ERROR_INVALID_FUNCTION;
    case EPIPE:
      return ERROR_NO_DATA;
    case ENOEXEC:
      return ERROR_BAD_EXE_FORMAT;
    case ENXIO:
    case ENODEV:
      return ERROR_DEVICE_NOT_CONNECTED;
    default:
      // An errno value not listed still gives a failure code, never ERROR_SUCCESS.
      return ERROR_GEN_FAILURE;
  }
}

BOOL FailWithErrno(int err, const std::string& nativePath) {
  // `err` is a copy, so the stat made during the mapping may change errno without harm.
  SetLastError(Win32ErrorFromErrno(err, nativePath));
  return FALSE;
}

BOOL FailWith(DWORD win32Error) {
  SetLastError(win32Error);
  return FALSE;
}

}  // namespace win32::detail
