#include "sevenzip/sevenzip_arguments.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <system_error>

#include "common/file_matches.h"
#include "common/tool_words.h"
#include "win32/detail/wildcard.h"
#include "win32/host.h"
#include "win32/text.h"

namespace fs = std::filesystem;

namespace sevenzip {

namespace {

bool IsDrivePath(const std::string& s, std::size_t at) {
  return s.size() >= at + 3 && std::isalpha(static_cast<unsigned char>(s[at])) && s[at + 1] == ':' &&
         (s[at + 2] == '\\' || s[at + 2] == '/');
}

std::string MapPath(const std::string& arg) {
  if (IsDrivePath(arg, 0)) return win32::host::ToNative(arg);
  // A switch with a path glued to it: -o, -w, -i!, -x!, -ax!, ...
  if (arg.size() > 1 && arg[0] == '-') {
    for (std::size_t at = 1; at + 2 < arg.size(); ++at)
      if (IsDrivePath(arg, at)) return arg.substr(0, at) + win32::host::ToNative(arg.substr(at));
    return arg;
  }
  return win32::host::ToNative(arg);
}

bool SameFile(const fs::path& a, const fs::path& b) {
  std::error_code ec;
  if (fs::equivalent(a, b, ec)) return true;
  return tools::Lower(a.lexically_normal().string()) == tools::Lower(b.lexically_normal().string());
}

// The entries of a wildcard target, links included (they are stored as
// links), the archive excluded.
std::vector<std::string> Expand(const std::string& pattern, const fs::path& archive) {
  const std::size_t cut = pattern.find_last_of("\\/");
  const std::string folderPart = cut == std::string::npos ? "." : pattern.substr(0, cut + 1);
  const std::wstring name = win32::Utf8ToWide(pattern.substr(cut == std::string::npos ? 0 : cut + 1));
  std::vector<fs::path> found;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(tools::Native(folderPart), ec)) {
    if (!win32::detail::MatchesFilePattern(name, win32::Utf8ToWide(entry.path().filename().string()))) continue;
    if (!archive.empty() && SameFile(entry.path(), archive)) continue;
    found.push_back(entry.path());
  }
  std::sort(found.begin(), found.end(), [](const fs::path& a, const fs::path& b) {
    return tools::Lower(a.filename().string()) < tools::Lower(b.filename().string());
  });
  std::vector<std::string> out;
  for (const auto& p : found) out.push_back(p.string());
  return out;
}

}  // namespace

std::vector<std::string> SevenZipArguments(const std::vector<std::string>& in) {
  std::vector<std::string> out;
  // The first word that is not a switch is the command, the next the archive,
  // the rest the targets.
  int position = 0;
  fs::path archive;
  for (const std::string& arg : in) {
    if (arg.size() > 1 && arg[0] == '-') {
      out.push_back(MapPath(arg));
      continue;
    }
    if (position == 0) {
      out.push_back(arg);
    } else if (position == 1) {
      archive = MapPath(arg);
      out.push_back(archive.string());
    } else if (tools::HasWildcard(arg)) {
      std::vector<std::string> matches = Expand(arg, archive);
      // Nothing matches: 7zz is given the pattern, which -spd keeps literal.
      if (matches.empty()) matches.push_back(MapPath(arg));
      out.insert(out.end(), matches.begin(), matches.end());
    } else {
      out.push_back(MapPath(arg));
    }
    ++position;
  }
  out.push_back("-snl");
  out.push_back("-spd");
  return out;
}

}  // namespace sevenzip
