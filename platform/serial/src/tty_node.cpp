#include "tty_node.h"

#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <filesystem>
#include <system_error>

namespace serial::detail {

namespace {

// Unix98 pty slaves (/dev/pts/N) have no sysfs entry; their majors are fixed.
constexpr unsigned kPtySlaveMajorFirst = 136;
constexpr unsigned kPtySlaveMajorLast = 143;

}  // namespace

bool IsTtyNode(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0 || !S_ISCHR(st.st_mode)) return false;
  const unsigned major = ::major(st.st_rdev);
  if (major >= kPtySlaveMajorFirst && major <= kPtySlaveMajorLast) return true;
  // Every other tty is listed in sysfs under the tty class.
  std::error_code ec;
  const auto subsystem = std::filesystem::read_symlink(
      "/sys/dev/char/" + std::to_string(major) + ":" + std::to_string(::minor(st.st_rdev)) + "/subsystem", ec);
  return !ec && subsystem.filename() == "tty";
}

}  // namespace serial::detail
