// CFwSwitchServiceFunction::ParseFilePath: the description of a package
// folder, read as outside input: only a regular file, opened without waiting
// (a FIFO or device is refused at once), within its size bound.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "app/AppLog.h"
#include "app/TextTools.h"
#include "fwswitch/CFwSwitchServiceFunction.h"
#include "fwswitch/PackageInfoReader.h"
#include "win32/host.h"

namespace {

// The file's bytes; false when it is not a regular file, cannot be read or
// is larger than the bound.
bool ReadSmallFile(const std::string& native, std::string& out) {
  const int fd = ::open(native.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return false;
  struct stat st {};
  bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) &&
            static_cast<unsigned long long>(st.st_size) <= fwswitch::kMaxPackageInfoBytes;
  while (ok) {
    char buffer[65536];
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0) ok = false;
    if (n <= 0) break;
    out.append(buffer, static_cast<std::size_t>(n));
    if (out.size() > fwswitch::kMaxPackageInfoBytes) ok = false;
  }
  ::close(fd);
  return ok;
}

}  // namespace

bool CFwSwitchServiceFunction::ParseFilePath(const CStringW& folder, std::list<CarrierPackage>& packages) {
  const std::string path = CTextTools::GetInstance()->WideToStdString(folder.GetString()) + "\\package_info.xml";
  const std::string native = win32::host::ToNative(std::string_view(path));
  struct stat st {};
  if (::stat(native.c_str(), &st) != 0) {
    CStringA line;
    line.Format("[CFwSwitchServiceFunction::ParseFilePath] failed! file:%s is not exist", path.c_str());
    CAppLog::GetInstance()->WriteA(1, line.GetString());
    return false;
  }
  std::string text;
  CStringW base = folder;
  while (base.GetLength() > 1 && base.Right(1) == L"\\") base = base.Left(base.GetLength() - 1);
  if (ReadSmallFile(native, text)) fwswitch::ReadPackageInfo(text.data(), text.size(), base, packages);
  return true;
}
