/*
 * Builds the message for a path that could not be opened, naming its group only when the mode lets
 * that group read and write.
 */
#include "win32/device_access.h"

#include <grp.h>
#include <sys/stat.h>

namespace win32::devices {

std::string NoPermissionText(const std::string& path) {
  std::string text = path + ": permission denied";
  struct stat st {};
  if (::stat(path.c_str(), &st) == 0 && (st.st_mode & S_IRGRP) && (st.st_mode & S_IWGRP)) {
    group g{};
    group* found = nullptr;
    char buf[4096];
    // getgrgid_r returns 0 with found null when the id has no entry.
    if (::getgrgid_r(st.st_gid, &g, buf, sizeof buf, &found) == 0 && found && found->gr_name)
      text += "; members of the group '" + std::string(found->gr_name) + "' may open it";
  }
  return text;
}

}  // namespace win32::devices
