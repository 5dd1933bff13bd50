#include "program_search.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cwctype>
#include <filesystem>
#include <vector>

#include "environment_lock.h"
#include "win32/errors.h"
#include "win32/host.h"
#include "win32/text.h"

namespace win32::detail {

namespace {

bool EndsWithExe(std::wstring_view name) {
  if (name.size() < 4) return false;
  const std::wstring_view tail = name.substr(name.size() - 4);
  return tail[0] == L'.' && std::towlower(tail[1]) == L'e' && std::towlower(tail[2]) == L'x' &&
         std::towlower(tail[3]) == L'e';
}

bool HasFolderPart(std::wstring_view name) {
  return name.find_first_of(L"\\/") != std::wstring_view::npos || (name.size() >= 2 && name[1] == L':');
}

// The names tried for one written name: as written, then without ".exe"
// (programs here carry no extension).
std::vector<std::wstring> Variants(std::wstring_view name) {
  std::vector<std::wstring> names{std::wstring(name)};
  if (EndsWithExe(name) && name.size() > 4) names.emplace_back(name.substr(0, name.size() - 4));
  return names;
}

std::vector<std::string> SearchFolders() {
  std::vector<std::string> folders;
  // The system folder comes before the current one, so that a file left in
  // the current folder cannot stand in for a system tool.
  folders.push_back(win32::host::ProgramDir().string());
  folders.push_back(win32::host::ToNative(std::wstring_view(L"C:\\Windows\\System32")));
  std::error_code ec;
  folders.push_back(std::filesystem::current_path(ec).string());
  std::string path;
  {
    std::lock_guard<std::mutex> lock(EnvironmentLock());
    if (const char* value = std::getenv("PATH")) path = value;
  }
  for (std::size_t start = 0; start <= path.size();) {
    std::size_t end = path.find(':', start);
    if (end == std::string::npos) end = path.size();
    // An empty entry would mean the current folder, which is searched already.
    if (end > start) folders.push_back(path.substr(start, end - start));
    start = end + 1;
  }
  return folders;
}

}  // namespace

DWORD FindProgram(std::wstring_view name, std::string* nativePath) {
  if (name.empty()) return ERROR_FILE_NOT_FOUND;
  bool notRunnable = false;
  // Each candidate is mapped onto the host only when the ones before it are
  // missing: mapping a missing name reads its whole folder for a letter-case
  // variant, which for the folders of PATH costs milliseconds each.
  auto take = [&](const std::string& candidate) {
    struct stat st {};
    if (::stat(candidate.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
    if (::access(candidate.c_str(), X_OK) != 0) {
      notRunnable = true;
      return false;
    }
    *nativePath = candidate;
    return true;
  };
  if (HasFolderPart(name)) {
    for (const auto& variant : Variants(name))
      if (take(win32::host::ToNative(std::wstring_view(variant)))) return ERROR_SUCCESS;
  } else {
    for (const auto& folder : SearchFolders())
      for (const auto& variant : Variants(name))
        if (take(win32::host::ToNative(folder + "/" + win32::WideToUtf8(variant)))) return ERROR_SUCCESS;
  }
  return notRunnable ? ERROR_ACCESS_DENIED : ERROR_FILE_NOT_FOUND;
}

}  // namespace win32::detail
