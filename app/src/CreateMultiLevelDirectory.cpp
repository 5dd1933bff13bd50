/*
 * Creates a directory together with its missing parents, from the outermost inwards: "C:\a\b"
 * passes the drive "C:", then makes "C:\a" and "C:\a\b".
 */
#include "app/CreateMultiLevelDirectory.h"

#include <cstring>
#include <string>

#include "win32/files.h"

namespace {

constexpr std::size_t kMaxPath = 511;

bool IsDrive(const std::string& folder) {
  return folder.size() == 2 && folder[1] == ':' &&
         ((folder[0] >= 'A' && folder[0] <= 'Z') || (folder[0] >= 'a' && folder[0] <= 'z'));
}

bool MakeIfMissing(const std::string& folder) {
  if (IsDrive(folder) || PathFileExistsA(folder.c_str())) return true;
  return CreateDirectoryA(folder.c_str(), nullptr) != FALSE;
}

}  // namespace

int CreateMultiLevelDirectory(const char* path) {
  if (!path) return 0;
  // Reads at most 511 bytes; whatever follows them is cut off.
  std::string p(path, strnlen(path, kMaxPath));
  if (!p.empty() && (p.back() == '\\' || p.back() == '/')) p.pop_back();
  if (p.empty()) return 0;
  // Narrow text is UTF-8: a separator byte never occurs inside a character.
  for (std::size_t i = 1; i < p.size(); ++i) {
    if (p[i] != '\\' && p[i] != '/') continue;
    if (!MakeIfMissing(p.substr(0, i))) return 0;
  }
  return MakeIfMissing(p) ? 1 : 0;
}
