// The process's current folder, in Windows form.

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <string_view>

#include "file_errors.h"
#include "windows_path.h"
#include "win32/errors.h"
#include "win32/files.h"
#include "win32/host.h"

using namespace win32::detail;

// Zero means failure, with the reason in the last error; that happens, for example, when the
// current folder has been deleted.
DWORD GetCurrentDirectoryW(DWORD bufferLength, LPWSTR buffer) {
  std::error_code ec;
  const std::filesystem::path current = std::filesystem::current_path(ec);
  if (ec) {
    SetLastError(Win32ErrorFromErrno(ec.value()));
    return 0;
  }
  return CopyToBuffer(WindowsPathText(current), buffer, bufferLength);
}

BOOL SetCurrentDirectoryW(LPCWSTR pathName) {
  if (!pathName || !*pathName) return FailWith(ERROR_INVALID_PARAMETER);
  const std::string native = win32::host::ToNative(std::wstring_view(pathName));
  struct stat st {};
  if (::stat(native.c_str(), &st) != 0) return FailWithErrno(errno, native);
  // Tested ahead of chdir so that a path to a plain file gives ERROR_DIRECTORY. The folder can
  // still vanish after the test, so chdir's own result is checked too.
  if (!S_ISDIR(st.st_mode)) return FailWith(ERROR_DIRECTORY);
  if (::chdir(native.c_str()) != 0) return FailWithErrno(errno, native);
  return TRUE;
}
