/*
 * Holds the install folder in one locked buffer: initialisation derives it from the running
 * program's path, readers get copies, and InstallPath appends a relative name and maps the result
 * to a native path.
 */
#include "service/InstallDir.h"

#include <cwctype>
#include <mutex>

#include "win32/host.h"
#include "win32/module.h"

wchar_t g_installDir[260] = L"C:\\Program Files\\Arven\\Palvenor\\";

namespace {

std::mutex g_installDirLock;

}  // namespace

void GetInstallDir(wchar_t* buffer, DWORD size) {
  if (!buffer || size == 0) return;
  std::lock_guard<std::mutex> lock(g_installDirLock);
  DWORD i = 0;
  // The bound keeps one element for the terminator, so size 1 gives an empty text.
  for (; i + 1 < size && g_installDir[i]; ++i) buffer[i] = g_installDir[i];
  buffer[i] = 0;
}

std::wstring InstallDir() {
  wchar_t buf[260];
  GetInstallDir(buf, 260);
  return buf;
}

void InitInstallDir() {
  wchar_t file[260] = {};
  GetModuleFileNameW(nullptr, file, 260);
  std::wstring path = file;
  // Lower case lets the search below match any spelling; `C:\A\PalvenorService.exe` is stored as
  // `c:\a`.
  for (auto& c : path) c = static_cast<wchar_t>(std::towlower(c));
  const auto cut = path.find(L"\\palvenorservice.exe");
  if (cut != std::wstring::npos) {
    path.erase(cut);
  } else if (const auto slash = path.rfind(L'\\'); slash != std::wstring::npos) {
    // A program file under another name: its folder.
    path.erase(slash);
  }
  std::lock_guard<std::mutex> lock(g_installDirLock);
  const std::size_t n = std::min<std::size_t>(path.size(), 259);
  path.copy(g_installDir, n);
  g_installDir[n] = 0;
}

std::string InstallPath(const std::wstring& relative) { return win32::host::ToNative(InstallDir() + relative); }
