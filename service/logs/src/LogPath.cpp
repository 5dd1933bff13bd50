/*
 * Checks paths for links on behalf of callers about to use them, and stops at the first refusal,
 * which it logs.
 */
#include "logs/LogPath.h"

#include "service/LinkFreePath.h"
#include "service/ServiceLog.h"

bool LogPathUsable(const char* caller, std::initializer_list<std::wstring> paths) {
  for (const std::wstring& path : paths) {
    std::string why;
    if (!IsLinkFreePath(path, &why)) {
      VyxLog("%s: %ls refused (%s)\n", caller, path.c_str(), why.c_str());
      return false;
    }
  }
  return true;
}
