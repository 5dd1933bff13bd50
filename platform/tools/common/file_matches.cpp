/*
 * Turns Windows paths into native ones and back through the host layer, and lists the entries a
 * pattern selects. MatchEntries looks for wildcards in the last part only and returns native
 * paths, folders as well as files.
 */
#include "common/file_matches.h"

#include <algorithm>
#include <system_error>

#include "common/tool_words.h"
#include "win32/detail/wildcard.h"
#include "win32/host.h"
#include "win32/text.h"

namespace fs = std::filesystem;

namespace tools {

bool HasWildcard(std::string_view p) { return p.find_first_of("*?") != std::string_view::npos; }

fs::path Native(std::string_view p) { return fs::path(win32::host::ToNative(p)); }

// Looks at the entry itself rather than its target; a path that cannot be examined counts as no
// link.
bool IsLink(const fs::path& p) {
  std::error_code ec;
  return fs::is_symlink(fs::symlink_status(p, ec));
}

std::vector<fs::path> MatchEntries(std::string_view pattern) {
  std::vector<fs::path> found;
  std::error_code ec;
  if (!HasWildcard(pattern)) {
    const fs::path p = Native(pattern);
    if (fs::exists(fs::symlink_status(p, ec)) && !IsLink(p)) found.push_back(p);
    return found;
  }
  const std::size_t cut = pattern.find_last_of("\\/");
  // Keeps the separator, so "C:\*.log" searches "C:\", the drive's root, and not "C:".
  const std::string folderPart = cut == std::string_view::npos ? "." : std::string(pattern.substr(0, cut + 1));
  const std::wstring namePattern = win32::Utf8ToWide(pattern.substr(cut == std::string_view::npos ? 0 : cut + 1));
  const fs::path folder = Native(folderPart);
  // A folder that cannot be opened gives an empty range, and so no matches.
  for (const auto& entry : fs::directory_iterator(folder, ec)) {
    if (entry.is_symlink(ec)) continue;
    if (win32::detail::MatchesFilePattern(namePattern, win32::Utf8ToWide(entry.path().filename().string())))
      found.push_back(entry.path());
  }
  std::sort(found.begin(), found.end(), [](const fs::path& a, const fs::path& b) {
    return Lower(a.filename().string()) < Lower(b.filename().string());
  });
  return found;
}

std::string WindowsForm(const fs::path& native) { return win32::WideToUtf8(win32::host::ToWindows(native)); }

}  // namespace tools
