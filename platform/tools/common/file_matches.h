// Windows paths on the host root, and wildcard sources matched as Windows
// matches them: letter case ignored, matches in name order. Symbolic links
// are never matched: the tools neither follow nor copy them.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace tools {

bool HasWildcard(std::string_view windowsPath);
// The native path of a Windows path (a drive path, or one relative to the
// current folder).
std::filesystem::path Native(std::string_view windowsPath);
// The entries of the pattern's folder whose names match its last part, in
// name order; for a name without wildcards, that entry when it exists.
std::vector<std::filesystem::path> MatchEntries(std::string_view windowsPattern);
// True when `p` is a symbolic link (a dangling one included).
bool IsLink(const std::filesystem::path& p);
// The Windows form of a path: "C:\X\y" under the host root, the path itself
// otherwise.
std::string WindowsForm(const std::filesystem::path& native);

}  // namespace tools
