/*
 * Wraps the Win32 file calls behind functions on wide paths. Queries that return a value report
 * failure by throwing FileSystemException through ThrowOnError, while the listing and changing
 * operations return false. Status sorts a path into a type and Unix-style permission bits, and the
 * existence checks and listings build on it.
 */
#include <cwctype>

#include "service/VyxOS.h"
#include "win32/errors.h"
#include "win32/file_io.h"
#include "win32/files.h"
#include "win32/module.h"

namespace Vyx::OS::FileSystem {

namespace {

constexpr DWORD kModulePathLength = 2048;

std::wstring Lower(std::wstring s) {
  for (wchar_t& c : s) c = static_cast<wchar_t>(std::towlower(c));
  return s;
}

bool IsDotEntry(const wchar_t* name) {
  const std::wstring n = Lower(name);
  return n == L"." || n == L"..";
}

// Fills the list with either the subfolders or the other entries, not both. A path that is no
// directory returns false with the list untouched; past that check the old contents are gone, even
// if the search then fails.
bool List(const std::wstring& folder, std::vector<std::wstring>& list, bool directories) {
  if (Status(folder).type != Directory) return false;
  list.clear();
  WIN32_FIND_DATAW found{};
  const HANDLE find = FindFirstFileW(Append(folder, L"*").c_str(), &found);
  if (find == INVALID_HANDLE_VALUE) return false;
  do {
    if (IsDotEntry(found.cFileName)) continue;
    const bool isDirectory = (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    // Entries are stored joined to the folder, so callers can use them as paths directly.
    if (isDirectory == directories) list.push_back(Append(folder, found.cFileName));
  } while (FindNextFileW(find, &found));
  FindClose(find);
  return true;
}

}  // namespace

// Rebuilds the text on each call from the place, path and code. The returned reference points into
// the exception, so it must not outlive it.
const std::string& FileSystemException::Message() {
  message_ = where;
  if (!path.empty()) {
    message_ += ": \"" + ToNarrow(path) + " \"\n";
    message_ += "Error Code:(" + std::to_string(code) + "Error Code:). " + GetErrorText(code);
  }
  return message_;
}

// Code 0 passes through and returns false; any other code throws, so statements after a call with
// a nonzero code do not run.
bool ThrowOnError(int code, const std::string& where, const std::wstring& path) {
  if (code != 0) throw FileSystemException(where, path, code);
  return false;
}

FileStatus Status(const std::wstring& path) {
  FileStatus status;
  const DWORD attributes = GetFileAttributesW(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    switch (GetLastError()) {
      // These codes mean that the path names nothing reachable, which is an ordinary answer and
      // carries error 0.
      case 2: case 3: case 15: case 21: case 53: case 87: case 123: case 161:
        return {NotFound, 0};
      // A sharing violation proves that something is there, though its attributes could not be
      // read.
      case 32:
        return {TypeUnknown, PermsNotKnown};
      default:
        return {StatusError, PermsNotKnown};
    }
  }
  status.type = (attributes & FILE_ATTRIBUTE_DIRECTORY) ? Directory : Regular;
  status.permissions = (attributes & FILE_ATTRIBUTE_READONLY) ? 0444 : 0666;
  const std::wstring ext = Lower(Extension(path));
  // Executability is judged by extension alone, in any letter case: a read-only TOOL.EXE gets 0444
  // | 0111 = 0555, a writable one 0777.
  if (ext == L".exe" || ext == L".com" || ext == L".bat" || ext == L".cmd") status.permissions |= 0111;
  return status;
}

// Relies on the order of the type values: whatever should count as existing must compare greater
// than NotFound.
bool Exists(const std::wstring& path) { return Status(path).type > NotFound; }
bool IsDirectory(const std::wstring& path) { return Status(path).type == Directory; }
bool ListDirectories(const std::wstring& folder, std::vector<std::wstring>& list) { return List(folder, list, true); }
bool ListFiles(const std::wstring& folder, std::vector<std::wstring>& list) { return List(folder, list, false); }

std::uint64_t GetFileSize(const std::wstring& path) {
  static const char* kWhere = "Vyx::OS::FileSystem::GetFileSize";
  WIN32_FILE_ATTRIBUTE_DATA data{};
  if (!GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data)) {
    ThrowOnError(static_cast<int>(GetLastError()), kWhere, path);
    return 0;
  }
  // A directory has no file size here and is reported as error 50.
  if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) ThrowOnError(50, kWhere, path);
  // The size arrives as two 32-bit halves: high 1 and low 5 give 4294967301. The cast must come
  // before the shift, or the high half would be lost.
  return (static_cast<std::uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

std::wstring GetCurrentDirectory() {
  wchar_t buffer[MAX_PATH * 4] = {};
  const DWORD n = GetCurrentDirectoryW(MAX_PATH * 4, buffer);
  // When the buffer is too small, the call returns the size it needs rather than a text length, so
  // n must not be used to build the string.
  if (n == 0 || n >= MAX_PATH * 4) {
    ThrowOnError(static_cast<int>(GetLastError()), "Vyx::OS::FileSystem::GetCurrentDirectory");
    return {};
  }
  return std::wstring(buffer, n);
}

std::wstring OsaGetModuleFileName() {
  wchar_t buffer[kModulePathLength] = {};
  const DWORD n = GetModuleFileNameW(nullptr, buffer, kModulePathLength);
  if (n == 0) {
    ThrowOnError(static_cast<int>(GetLastError()), "Vyx::OS::FileSystem::OsaGetModuleFileName");
    return {};
  }
  return std::wstring(buffer, n);
}

std::wstring GetModuleDirectory() { return ParentPath(OsaGetModuleFileName()); }

SpaceInfo space(const std::wstring& path) {
  ULARGE_INTEGER available{}, total{}, free{};
  if (!GetDiskFreeSpaceExW(path.c_str(), &available, &total, &free)) {
    ThrowOnError(static_cast<int>(GetLastError()), "Vyx::OS::FileSystem::space", path);
    return {};
  }
  // The result takes total, free, available, an order that differs from the call's out parameters.
  // Available can be less than free where quotas apply.
  return {total.QuadPart, free.QuadPart, available.QuadPart};
}

bool MakeDirectory(const std::wstring& path) { return CreateDirectoryW(path.c_str(), nullptr) != FALSE; }
bool RemoveFile(const std::wstring& path) { return DeleteFileW(path.c_str()) != FALSE; }
bool RemoveEmptyDirectory(const std::wstring& path) { return RemoveDirectoryW(path.c_str()) != FALSE; }
bool ChangeCurrentDirectory(const std::wstring& path) { return SetCurrentDirectoryW(path.c_str()) != FALSE; }

bool MoveOrReplace(const std::wstring& from, const std::wstring& to) {
  // The copy flag lets a file move to another volume, where a plain rename would fail.
  return MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_COPY_ALLOWED | MOVEFILE_REPLACE_EXISTING) != FALSE;
}

}  // namespace Vyx::OS::FileSystem
