#include "app/CreateMultiLevelDirectory.h"

#include <cstring>

#include "win32/files.h"

namespace {

bool IsDrivePrefix(const char* path) { return std::strlen(path) == 2 && path[1] == ':'; }

bool ExistsOrCreate(const char* path) {
  return IsDrivePrefix(path) || PathFileExistsA(path) || CreateDirectoryA(path, nullptr);
}

}  // namespace

int CreateMultiLevelDirectory(const char* path) {
  if (path == nullptr) return 0;
  char buffer[512];
  std::strncpy(buffer, path, sizeof buffer - 1);
  buffer[sizeof buffer - 1] = '\0';
  std::size_t length = std::strlen(buffer);
  if (length > 0 && (buffer[length - 1] == '\\' || buffer[length - 1] == '/')) buffer[--length] = '\0';
  if (length == 0) return 0;

  // Narrow text is UTF-8, whose multi-byte characters never hold a byte that
  // reads as a separator, so the walk may go byte by byte.
  for (char* p = buffer + 1; *p != '\0'; ++p) {
    if (*p != '\\' && *p != '/') continue;
    const char separator = *p;
    *p = '\0';
    const bool ok = ExistsOrCreate(buffer);
    *p = separator;
    if (!ok) return 0;
  }
  return ExistsOrCreate(buffer) ? 1 : 0;
}
