#include "win32/module.h"

#include <algorithm>
#include <cstring>
#include <cwchar>
#include <filesystem>
#include <string>
#include <system_error>

#include "windows_path.h"
#include "win32/errors.h"
#include "win32/host.h"
#include "win32/text.h"

namespace {

// The program's module handle: the address of a private object, never a real
// pointer to anything a caller could use.
char g_programModule;

HMODULE ProgramModule() { return reinterpret_cast<HMODULE>(&g_programModule); }

std::wstring ProgramPath() {
  std::error_code ec;
  const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  return win32::detail::WindowsPathText(win32::host::ProgramDir() / exe.filename());
}

bool IsProgram(HMODULE module) { return module == nullptr || module == ProgramModule(); }

// Windows' truncation: at most size - 1 characters and a terminator; the
// result is then `size` with ERROR_INSUFFICIENT_BUFFER.
template <class Char>
DWORD Truncated(const std::basic_string<Char>& path, Char* out, DWORD size) {
  if (!out || size == 0) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  if (path.size() < size) {
    std::memcpy(out, path.c_str(), (path.size() + 1) * sizeof(Char));
    SetLastError(ERROR_SUCCESS);
    return static_cast<DWORD>(path.size());
  }
  std::memcpy(out, path.data(), (size - 1) * sizeof(Char));
  out[size - 1] = Char{};
  SetLastError(ERROR_INSUFFICIENT_BUFFER);
  return size;
}

}  // namespace

HMODULE GetModuleHandleW(LPCWSTR moduleName) {
  if (!moduleName) return ProgramModule();
  SetLastError(ERROR_MOD_NOT_FOUND);
  return nullptr;
}

DWORD GetModuleFileNameW(HMODULE module, LPWSTR fileName, DWORD size) {
  if (!IsProgram(module)) {
    SetLastError(ERROR_MOD_NOT_FOUND);
    return 0;
  }
  return Truncated(ProgramPath(), fileName, size);
}

DWORD GetModuleFileNameA(HMODULE module, LPSTR fileName, DWORD size) {
  if (!IsProgram(module)) {
    SetLastError(ERROR_MOD_NOT_FOUND);
    return 0;
  }
  std::string path = win32::WideToUtf8(ProgramPath());
  if (path.size() >= size && size > 0) {
    // Cut on a character boundary: a UTF-8 sequence is never split.
    std::size_t keep = size - 1;
    while (keep > 0 && (static_cast<unsigned char>(path[keep]) & 0xC0) == 0x80) --keep;
    path.resize(keep);
    if (fileName) {
      std::memcpy(fileName, path.c_str(), path.size() + 1);
    }
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return fileName ? size : 0;
  }
  return Truncated(path, fileName, size);
}
