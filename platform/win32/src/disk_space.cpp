// Volumes of the host: the drive roots and the free space of the file system
// under a folder.

#include <sys/stat.h>
#include <sys/statvfs.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cwctype>
#include <cwchar>
#include <filesystem>
#include <string>
#include <string_view>

#include "file_errors.h"
#include "win32/errors.h"
#include "win32/files.h"
#include "win32/host.h"
#include "win32/host_facts.h"
#include "win32/text.h"

using namespace win32::detail;

BOOL GetDiskFreeSpaceExW(LPCWSTR directoryName, ULARGE_INTEGER* freeToCaller, ULARGE_INTEGER* total,
                         ULARGE_INTEGER* totalFree) {
  // A null or empty name asks about the current folder.
  const std::string native = directoryName && *directoryName ? win32::host::ToNative(std::wstring_view(directoryName))
                                                             : std::string(".");
  struct stat st {};
  // Win32ErrorFromErrno would turn ENOENT into ERROR_FILE_NOT_FOUND when the parent exists.
  // Passing ENOTDIR makes a missing folder ERROR_PATH_NOT_FOUND in either case.
  if (::stat(native.c_str(), &st) != 0) return FailWithErrno(errno == ENOENT ? ENOTDIR : errno, native);
  if (!S_ISDIR(st.st_mode)) return FailWith(ERROR_DIRECTORY);
  struct statvfs vfs {};
  if (::statvfs(native.c_str(), &vfs) != 0) return FailWithErrno(errno, native);
  // statvfs counts blocks in units of f_frsize; f_bsize steps in when that is zero, since
  // otherwise every size would come out as zero.
  const ULONGLONG unit = vfs.f_frsize ? vfs.f_frsize : vfs.f_bsize;
  // f_bavail leaves out blocks reserved for privileged users, so this can be lower than `free`.
  ULONGLONG available = static_cast<ULONGLONG>(vfs.f_bavail) * unit;
  ULONGLONG size = static_cast<ULONGLONG>(vfs.f_blocks) * unit;
  ULONGLONG free = static_cast<ULONGLONG>(vfs.f_bfree) * unit;
  // The host's facts may give a drive's free space ([FreeBytes] C=...), so
  // that a full drive can be had without filling one.
  if (directoryName && std::iswalpha(directoryName[0]) && directoryName[0] < 0x80 && directoryName[1] == L':') {
    const std::string letter(1, static_cast<char>(std::toupper(static_cast<int>(directoryName[0]))));
    // The default of -1 means that no fact is given, which keeps 0 usable for a full drive.
    const long long fact = win32::host::FactNumber("FreeBytes", letter, -1);
    if (fact >= 0) {
      available = free = static_cast<ULONGLONG>(fact);
      // The total must not fall below the free space: a fact of 500 on a volume of 100 bytes
      // reports a total of 500.
      size = std::max(size, free);
    }
  }
  if (freeToCaller) freeToCaller->QuadPart = available;
  if (total) total->QuadPart = size;
  if (totalFree) totalFree->QuadPart = free;
  return TRUE;
}

BOOL GetDiskFreeSpaceExA(LPCSTR directoryName, ULARGE_INTEGER* freeToCaller, ULARGE_INTEGER* total,
                         ULARGE_INTEGER* totalFree) {
  // Null is passed on as null, because converting it to a wide string would read through it.
  if (!directoryName) return GetDiskFreeSpaceExW(nullptr, freeToCaller, total, totalFree);
  const std::wstring wide = win32::Utf8ToWide(directoryName);
  return GetDiskFreeSpaceExW(wide.c_str(), freeToCaller, total, totalFree);
}

// Each drive takes four characters, "C:\" and a zero. With folders C and D under the root the list
// has 8, so a null buffer or a length below 9 returns 9, and a sufficient buffer returns 8.
DWORD GetLogicalDriveStringsW(DWORD bufferLength, LPWSTR buffer) {
  std::wstring list;
  const std::filesystem::path root = win32::host::Root();
  for (wchar_t letter = L'A'; letter <= L'Z'; ++letter) {
    // The overload with an error code does not throw; a folder that cannot be examined counts as
    // no drive.
    std::error_code ec;
    if (std::filesystem::is_directory(root / std::string(1, static_cast<char>(letter)), ec)) {
      list += letter;
      list += L":\\";
      list += L'\0';
    }
  }
  // The list ends with a second zero, which the length does not count.
  if (!buffer || bufferLength < list.size() + 1) return static_cast<DWORD>(list.size() + 1);
  std::wmemcpy(buffer, list.data(), list.size());
  buffer[list.size()] = L'\0';
  return static_cast<DWORD>(list.size());
}
