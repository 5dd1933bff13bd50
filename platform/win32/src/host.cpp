/*
 * Translates between Windows paths and native ones, with each drive kept as a one-letter folder
 * under the host root. ToNative picks a base folder from the start of the path, then adds the
 * components one by one, matching existing names without regard to case. ToWindows reverses this
 * for paths inside a drive folder. Nothing is cached, so results follow the environment, the
 * current directory and the disk at the time of the call.
 */
#include "win32/host.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <system_error>

#include "win32/text.h"

namespace fs = std::filesystem;

namespace win32::host {

// An empty variable counts as unset, both for the override and for HOME.
fs::path Root() {
  if (const char* env = std::getenv(kRootVariable); env && *env) return fs::path(env);
  const char* home = std::getenv("HOME");
  return fs::path(home && *home ? home : "/tmp") / ".local/share/kt590/host";
}

fs::path ProgramDir() {
  if (const char* env = std::getenv(kProgramDirVariable); env && *env) return fs::path(env);
  std::error_code ec;
  fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  if (ec) return fs::current_path(ec);
  return exe.parent_path();
}

namespace {

bool IsSep(char c) { return c == '\\' || c == '/'; }

// Appends one component, choosing an existing case-variant when the exact
// name is missing.
void AppendComponent(fs::path& base, const std::string& part) {
  if (part.empty() || part == ".") return;
  if (part == "..") {
    // Resolved on the text alone, without following links. The parent of "/" is "/", so extra ".."
    // parts stop there.
    base = base.parent_path();
    return;
  }
  fs::path exact = base / part;
  std::error_code ec;
  // symlink_status makes a dangling link count as present. The exact name wins over variants, and
  // without a folder to search the name is kept as given.
  if (fs::exists(fs::symlink_status(exact, ec)) || !fs::is_directory(base, ec)) {
    base = std::move(exact);
    return;
  }
  for (const auto& entry : fs::directory_iterator(base, ec)) {
    const std::string name = entry.path().filename().string();
    if (name.size() != part.size()) continue;
    bool same = true;
    for (std::size_t i = 0; i < name.size() && same; ++i)
      same = std::tolower(static_cast<unsigned char>(name[i])) == std::tolower(static_cast<unsigned char>(part[i]));
    if (same) {
      base /= name;
      return;
    }
  }
  // With no variant on disk the caller's spelling stands, so a new file gets the name that was
  // asked for.
  base = std::move(exact);
}

}  // namespace

std::string ToNative(std::string_view p) {
  // Long-path and device prefixes carry no meaning here.
  if (p.starts_with("\\\\?\\") || p.starts_with("\\??\\")) p.remove_prefix(4);

  fs::path base;
  std::size_t i = 0;
  if (p.size() >= 2 && std::isalpha(static_cast<unsigned char>(p[0])) && p[1] == ':') {
    // The letter is upper-cased, so "c:\x" and "C:\x" share one folder.
    base = Root() / std::string(1, static_cast<char>(std::toupper(static_cast<unsigned char>(p[0]))));
    i = 2;
    // "C:foo" (drive-relative) is treated as "C:\foo".
  } else if (!p.empty() && p[0] == '/') {
    // A native absolute path, perhaps with Windows-style parts appended to it
    // ("/opt/orvessa\\skin\\xml").
    base = "/";
    i = 1;
  } else if (!p.empty() && p[0] == '\\') {
    // A path without a drive letter, such as "\temp", belongs to drive C.
    base = Root() / "C";
  } else {
    std::error_code ec;
    base = fs::current_path(ec);
  }

  std::string part;
  // Runs one step past the last character so that the final component is added too. Doubled or
  // trailing separators yield empty parts, which AppendComponent drops.
  for (; i <= p.size(); ++i) {
    if (i == p.size() || IsSep(p[i])) {
      AppendComponent(base, part);
      part.clear();
    } else {
      part.push_back(p[i]);
    }
  }
  return base.string();
}

// The converted string is a temporary that lives until the inner call returns, long enough for the
// view into it.
std::string ToNative(std::wstring_view p) { return ToNative(std::string_view(WideToUtf8(p))); }

std::wstring ToWindows(const fs::path& native) {
  const fs::path root = Root().lexically_normal();
  const fs::path rel = native.lexically_normal().lexically_relative(root);
  std::string s;
  // Under the root, "C/dir/a.txt" becomes "C:\dir\a.txt" and "C" alone becomes "C:\". Other paths
  // keep their native form.
  if (!rel.empty() && *rel.begin() != ".." && rel.begin()->string().size() == 1 &&
      std::isalpha(static_cast<unsigned char>(rel.begin()->string()[0]))) {
    auto it = rel.begin();
    s = it->string() + ":";
    ++it;
    if (it == rel.end()) s += "\\";
    for (; it != rel.end(); ++it) s += "\\" + it->string();
  } else {
    s = native.string();
  }
  return Utf8ToWide(s);
}

std::wstring ShownPath(std::wstring_view path) {
  // Only a native path starts with a slash; the system's own paths start
  // with a drive, a backslash or a name.
  const bool native = !path.empty() && path[0] == L'/';
  std::wstring shown(path);
  std::replace(shown.begin(), shown.end(), native ? L'\\' : L'/', native ? L'/' : L'\\');
  return shown;
}

}  // namespace win32::host
