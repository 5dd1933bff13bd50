/*
 * Classifies a redirection path from its text alone, without asking the file system.
 */
#include "cmd/redirection_target.h"

#include <cctype>

namespace cmd {

bool IsNullDevice(std::string_view path) {
  const std::size_t slash = path.find_last_of("\\/:");
  std::string_view name = path;
  // For "C:\x\nul:" the last separator found is the final colon, so the search is repeated on
  // "C:\x\nul" and leaves "nul".
  if (slash != std::string_view::npos) {
    // "nul:" names the device too: its colon ends the name.
    if (slash + 1 == path.size() && path[slash] == ':') {
      name = path.substr(0, slash);
      const std::size_t before = name.find_last_of("\\/:");
      if (before != std::string_view::npos) name.remove_prefix(before + 1);
    } else {
      name.remove_prefix(slash + 1);
    }
  }
  while (!name.empty() && (name.back() == ' ' || name.back() == '.')) name.remove_suffix(1);
  // Cuts at the first dot, so "nul.tar.gz" becomes "nul". The trim that follows handles "nul
  // .txt", which leaves a blank before the dot.
  if (const std::size_t dot = name.find('.'); dot != std::string_view::npos) name = name.substr(0, dot);
  while (!name.empty() && name.back() == ' ') name.remove_suffix(1);
  if (name.size() != 3) return false;
  return std::tolower(static_cast<unsigned char>(name[0])) == 'n' &&
         std::tolower(static_cast<unsigned char>(name[1])) == 'u' &&
         std::tolower(static_cast<unsigned char>(name[2])) == 'l';
}

bool IsNativeAbsolutePath(std::string_view path) { return !path.empty() && path[0] == '/'; }

}  // namespace cmd
