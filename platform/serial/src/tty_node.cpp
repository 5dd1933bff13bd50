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

NodeKind PortNodeKind(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0 || !S_ISCHR(st.st_mode)) return NodeKind::kNone;
  const unsigned major = ::major(st.st_rdev);
  if (major >= kPtySlaveMajorFirst && major <= kPtySlaveMajorLast) return NodeKind::kTty;
  // Every other tty is listed in sysfs under the tty class, a WWAN port
  // under the wwan class.
  std::error_code ec;
  const auto subsystem = std::filesystem::read_symlink(
      "/sys/dev/char/" + std::to_string(major) + ":" + std::to_string(::minor(st.st_rdev)) + "/subsystem", ec);
  if (ec) return NodeKind::kNone;
  if (subsystem.filename() == "tty") return NodeKind::kTty;
  if (subsystem.filename() == "wwan") return NodeKind::kWwanPort;
  return NodeKind::kNone;
}

}  // namespace serial::detail
