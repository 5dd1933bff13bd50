// The host's temporary folder and temporary file names in it.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cwchar>
#include <filesystem>
#include <string>
#include <string_view>

#include "file_errors.h"
#include "windows_path.h"
#include "win32/errors.h"
#include "win32/files.h"
#include "win32/host.h"
#include "win32/systime.h"

using namespace win32::detail;

namespace {

constexpr const wchar_t* kTempFolder = L"C:\\Windows\\Temp\\";

}  // namespace

// Creates the folder on the host first, so the path handed out exists. A folder that is already
// there is not an error.
DWORD GetTempPathW(DWORD bufferLength, LPWSTR buffer) {
  std::error_code ec;
  std::filesystem::create_directories(win32::host::ToNative(std::wstring_view(kTempFolder)), ec);
  if (ec) {
    SetLastError(Win32ErrorFromErrno(ec.value()));
    return 0;
  }
  return CopyToBuffer(kTempFolder, buffer, bufferLength);
}

// Builds folder, up to three prefix characters, hex number and .TMP: C:\Temp, "setup" and 0x1A2B
// give C:\Temp\set1A2B.TMP. The folder must exist.
UINT GetTempFileNameW(LPCWSTR pathName, LPCWSTR prefixString, UINT unique, LPWSTR tempFileName) {
  if (!pathName || !tempFileName) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  const std::string folder = win32::host::ToNative(std::wstring_view(pathName));
  struct stat st {};
  if (::stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
    SetLastError(ERROR_DIRECTORY);
    return 0;
  }
  std::wstring base(pathName);
  if (!base.empty() && base.back() != L'\\' && base.back() != L'/') base += L'\\';
  if (prefixString) base += std::wstring(prefixString).substr(0, 3);

  auto nameFor = [&](UINT number) {
    wchar_t hex[16];
    std::swprintf(hex, 16, L"%X.TMP", number & 0xFFFFu);
    return base + hex;
  };
  auto store = [&](const std::wstring& name) {
    // The terminator needs a place too, so a name of exactly MAX_PATH characters is already too
    // long.
    if (name.size() >= MAX_PATH) {
      SetLastError(ERROR_FILENAME_EXCED_RANGE);
      return false;
    }
    std::wmemcpy(tempFileName, name.c_str(), name.size() + 1);
    return true;
  };

  // A number given by the caller is only formatted: no file is created or looked for. Only its low
  // 16 bits count, so 0x12ABC gives 2ABC.TMP and returns 0x2ABC.
  if (unique != 0) return store(nameFor(unique)) ? (unique & 0xFFFFu) : 0;

  // Numbers from the tick count onwards; the first one whose file can be
  // created anew is taken.
  const UINT start = (GetTickCount() & 0xFFFFu) | 1u;
  for (UINT i = 0; i < 0xFFFFu; ++i) {
    UINT number = (start + i) & 0xFFFFu;
    // The count wraps from 0xFFFF to 0, and 0 is skipped because it is the failure result.
    if (number == 0) continue;
    const std::wstring name = nameFor(number);
    // Checked before the file is created, so a name that is too long leaves no empty file behind.
    if (name.size() >= MAX_PATH) {
      SetLastError(ERROR_FILENAME_EXCED_RANGE);
      return 0;
    }
    const std::string native = win32::host::ToNative(std::wstring_view(name));
    // O_EXCL makes the test and the creation one step, so two callers cannot both take the same
    // name.
    const int fd = ::open(native.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0) {
      ::close(fd);
      store(name);
      SetLastError(ERROR_SUCCESS);
      return number;
    }
    // Only a taken name is worth another number; other errors, such as a folder without write
    // access, end the search.
    if (errno != EEXIST) {
      SetLastError(Win32ErrorFromErrno(errno, native));
      return 0;
    }
  }
  SetLastError(ERROR_FILE_EXISTS);
  return 0;
}
