// ShellExecute "open" / "explore": the host path of the file or folder is
// given to xdg-open as its one argument (posix_spawn, no shell), and the
// child is reaped in the background. Without xdg-open a message box says so
// and shows the place.
#include "win32/shell_execute.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <cwctype>
#include <filesystem>
#include <string>
#include <thread>

#include "win32/errors.h"
#include "win32/host.h"
#include "win32/message_box.h"
#include "win32/text.h"

extern char** environ;

namespace {

std::string FindOnPath(const char* program) {
  const char* path = std::getenv("PATH");
  std::string dirs = path && *path ? path : "/usr/local/bin:/usr/bin:/bin";
  size_t pos = 0;
  while (pos <= dirs.size()) {
    size_t colon = dirs.find(':', pos);
    if (colon == std::string::npos) colon = dirs.size();
    const std::string dir = dirs.substr(pos, colon - pos);
    if (!dir.empty()) {
      const std::string candidate = dir + "/" + program;
      if (access(candidate.c_str(), X_OK) == 0) return candidate;
    }
    pos = colon + 1;
  }
  return "";
}

bool SameVerb(LPCWSTR verb, const wchar_t* want) {
  if (!verb) return false;
  for (; *verb && *want; ++verb, ++want)
    if (static_cast<wchar_t>(std::towlower(*verb)) != *want) return false;
  return *verb == 0 && *want == 0;
}

HINSTANCE Result(INT_PTR code) { return reinterpret_cast<HINSTANCE>(code); }

}  // namespace

HINSTANCE ShellExecuteW(HWND owner, LPCWSTR verb, LPCWSTR file, LPCWSTR, LPCWSTR directory, int) {
  if (!file || !*file) return Result(SE_ERR_FNF);
  if (verb && *verb && !SameVerb(verb, L"open") && !SameVerb(verb, L"explore")) {
    std::fprintf(stderr, "ShellExecute: verb \"%s\" is not supported\n", win32::WideToUtf8(verb).c_str());
    return Result(SE_ERR_NOASSOC);
  }
  std::filesystem::path target = win32::host::ToNative(std::wstring_view(file));
  if (target.is_relative() && directory && *directory)
    target = std::filesystem::path(win32::host::ToNative(std::wstring_view(directory))) / target;
  std::error_code ec;
  if (!std::filesystem::exists(target, ec)) return Result(SE_ERR_FNF);
  const std::string opener = FindOnPath("xdg-open");
  if (opener.empty()) {
    // As the Windows shell tells of a file it cannot open, the user hears of
    // it, with the place that was to be shown.
    std::fprintf(stderr, "ShellExecute: no xdg-open to open %s\n", target.string().c_str());
    const bool folder = std::filesystem::is_directory(target, ec);
    const std::wstring text = std::wstring(L"No program is installed to open ") + (folder ? L"folders" : L"files") +
                              L" (xdg-open was not found), so this " + (folder ? L"folder" : L"file") +
                              L" cannot be shown:\n\n" + win32::host::ShownPath(win32::host::ToWindows(target));
    MessageBoxW(owner, text.c_str(), L"Open", MB_OK | MB_ICONINFORMATION);
    return Result(SE_ERR_NOASSOC);
  }
  std::string arg0 = opener;
  std::string arg1 = target.string();
  char* argv[] = {arg0.data(), arg1.data(), nullptr};
  pid_t pid = 0;
  if (posix_spawn(&pid, opener.c_str(), nullptr, nullptr, argv, environ) != 0) {
    std::fprintf(stderr, "ShellExecute: cannot start %s: %s\n", opener.c_str(), std::strerror(errno));
    return Result(SE_ERR_NOASSOC);
  }
  std::thread([pid] { waitpid(pid, nullptr, 0); }).detach();
  return Result(42);
}
