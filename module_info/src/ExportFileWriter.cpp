/*
 * Writes export text to a file and builds time-stamped names for such files.
 */
#include "module_info/ExportFileWriter.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "win32/host.h"
#include "win32/systime.h"

bool WriteExportFile(const CStringW& windowsPath, const std::string& text) {
  const std::string native = win32::host::ToNative(std::wstring_view(windowsPath.str()));
  // O_NONBLOCK keeps the open from waiting on a FIFO, before fstat can tell the file type.
  const int fd = ::open(native.c_str(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  struct stat st {};
  // Truncated only once it is known to be a regular file.
  bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && ::ftruncate(fd, 0) == 0;
  std::size_t done = 0;
  while (ok && done < text.size()) {
    const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n <= 0) ok = false;
    else done += static_cast<std::size_t>(n);
  }
  // close comes first in the expression, so it runs even after a failed write.
  ok = ::close(fd) == 0 && ok;
  return ok;
}

CStringW TimestampedExportName(const CStringW& folder, const wchar_t* stem) {
  SYSTEMTIME t{};
  GetLocalTime(&t);
  CStringW name;
  name.Format(L"%s\\%s_%04d%02d%02d%02d%02d%02d.xml", folder.GetString(), stem, t.wYear, t.wMonth, t.wDay, t.wHour,
              t.wMinute, t.wSecond);
  return name;
}
