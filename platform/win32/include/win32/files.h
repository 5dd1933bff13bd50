// Files and folders by name: searching with wildcards, attributes and times,
// copying, moving, deleting, folders, free space, the temporary folder and the
// current folder. Every path is a Windows path mapped onto the host
// (win32::host::ToNative); errors are the codes Windows gives.
#pragma once

#include "win32/file_io.h"
#include "win32/types.h"

struct WIN32_FIND_DATAW {
  DWORD dwFileAttributes;
  FILETIME ftCreationTime;
  FILETIME ftLastAccessTime;
  FILETIME ftLastWriteTime;
  DWORD nFileSizeHigh;
  DWORD nFileSizeLow;
  DWORD dwReserved0;
  DWORD dwReserved1;
  WCHAR cFileName[MAX_PATH];
  WCHAR cAlternateFileName[14];
};
using LPWIN32_FIND_DATAW = WIN32_FIND_DATAW*;
using PWIN32_FIND_DATAW = WIN32_FIND_DATAW*;

struct WIN32_FIND_DATAA {
  DWORD dwFileAttributes;
  FILETIME ftCreationTime;
  FILETIME ftLastAccessTime;
  FILETIME ftLastWriteTime;
  DWORD nFileSizeHigh;
  DWORD nFileSizeLow;
  DWORD dwReserved0;
  DWORD dwReserved1;
  CHAR cFileName[MAX_PATH];
  CHAR cAlternateFileName[14];
};
using LPWIN32_FIND_DATAA = WIN32_FIND_DATAA*;
using WIN32_FIND_DATA = WIN32_FIND_DATAW;
using LPWIN32_FIND_DATA = WIN32_FIND_DATAW*;

struct WIN32_FILE_ATTRIBUTE_DATA {
  DWORD dwFileAttributes;
  FILETIME ftCreationTime;
  FILETIME ftLastAccessTime;
  FILETIME ftLastWriteTime;
  DWORD nFileSizeHigh;
  DWORD nFileSizeLow;
};
using LPWIN32_FILE_ATTRIBUTE_DATA = WIN32_FILE_ATTRIBUTE_DATA*;

enum GET_FILEEX_INFO_LEVELS { GetFileExInfoStandard, GetFileExMaxInfoLevel };

constexpr DWORD MOVEFILE_REPLACE_EXISTING = 0x1;
constexpr DWORD MOVEFILE_COPY_ALLOWED = 0x2;
constexpr DWORD MOVEFILE_DELAY_UNTIL_REBOOT = 0x4;
constexpr DWORD MOVEFILE_WRITE_THROUGH = 0x8;

// Entries of a folder that match the last part of `fileName` ('*' and '?',
// case-insensitive, "*.*" matching every name), in name order; "." and ".."
// come first for a folder that is not a drive root. The result is a snapshot
// taken by FindFirstFile. Fails with ERROR_PATH_NOT_FOUND when the folder is
// missing and ERROR_FILE_NOT_FOUND when nothing matches; FindNextFile ends
// with ERROR_NO_MORE_FILES.
HANDLE FindFirstFileW(LPCWSTR fileName, LPWIN32_FIND_DATAW findData);
HANDLE FindFirstFileA(LPCSTR fileName, LPWIN32_FIND_DATAA findData);
BOOL FindNextFileW(HANDLE find, LPWIN32_FIND_DATAW findData);
BOOL FindNextFileA(HANDLE find, LPWIN32_FIND_DATAA findData);
BOOL FindClose(HANDLE find);
inline HANDLE FindFirstFile(LPCWSTR fileName, LPWIN32_FIND_DATAW findData) {
  return FindFirstFileW(fileName, findData);
}
inline BOOL FindNextFile(HANDLE find, LPWIN32_FIND_DATAW findData) { return FindNextFileW(find, findData); }

// Regular files report FILE_ATTRIBUTE_ARCHIVE, folders FILE_ATTRIBUTE_DIRECTORY;
// a file without write permission is FILE_ATTRIBUTE_READONLY.
DWORD GetFileAttributesW(LPCWSTR fileName);
DWORD GetFileAttributesA(LPCSTR fileName);
inline DWORD GetFileAttributes(LPCWSTR fileName) { return GetFileAttributesW(fileName); }
BOOL GetFileAttributesExW(LPCWSTR fileName, GET_FILEEX_INFO_LEVELS level, LPVOID info);
inline BOOL GetFileAttributesEx(LPCWSTR fileName, GET_FILEEX_INFO_LEVELS level, LPVOID info) {
  return GetFileAttributesExW(fileName, level, info);
}
// FILE_ATTRIBUTE_READONLY takes the write permission away; without it the
// owner may write again. The other attributes have no counterpart and are
// accepted as they are.
BOOL SetFileAttributesW(LPCWSTR fileName, DWORD attributes);
inline BOOL SetFileAttributes(LPCWSTR fileName, DWORD attributes) { return SetFileAttributesW(fileName, attributes); }

// The copy is written beside the target and renamed over it, so the target is
// either the old file or the complete copy. Contents, permissions and the last
// write time are copied.
BOOL CopyFileW(LPCWSTR existingFileName, LPCWSTR newFileName, BOOL failIfExists);
BOOL CopyFileA(LPCSTR existingFileName, LPCSTR newFileName, BOOL failIfExists);
inline BOOL CopyFile(LPCWSTR existingFileName, LPCWSTR newFileName, BOOL failIfExists) {
  return CopyFileW(existingFileName, newFileName, failIfExists);
}
// MoveFile moves files across volumes too (as MOVEFILE_COPY_ALLOWED); folders
// move only within one volume.
BOOL MoveFileW(LPCWSTR existingFileName, LPCWSTR newFileName);
BOOL MoveFileA(LPCSTR existingFileName, LPCSTR newFileName);
BOOL MoveFileExW(LPCWSTR existingFileName, LPCWSTR newFileName, DWORD flags);
inline BOOL MoveFile(LPCWSTR existingFileName, LPCWSTR newFileName) { return MoveFileW(existingFileName, newFileName); }
inline BOOL MoveFileEx(LPCWSTR existingFileName, LPCWSTR newFileName, DWORD flags) {
  return MoveFileExW(existingFileName, newFileName, flags);
}
BOOL DeleteFileW(LPCWSTR fileName);
BOOL DeleteFileA(LPCSTR fileName);
inline BOOL DeleteFile(LPCWSTR fileName) { return DeleteFileW(fileName); }

BOOL CreateDirectoryW(LPCWSTR pathName, LPSECURITY_ATTRIBUTES sa);
BOOL CreateDirectoryA(LPCSTR pathName, LPSECURITY_ATTRIBUTES sa);
inline BOOL CreateDirectory(LPCWSTR pathName, LPSECURITY_ATTRIBUTES sa) { return CreateDirectoryW(pathName, sa); }
BOOL RemoveDirectoryW(LPCWSTR pathName);
BOOL RemoveDirectoryA(LPCSTR pathName);
inline BOOL RemoveDirectory(LPCWSTR pathName) { return RemoveDirectoryW(pathName); }

// Free and total bytes of the volume that holds `directoryName` (the current
// folder when null). Each output may be null.
BOOL GetDiskFreeSpaceExW(LPCWSTR directoryName, ULARGE_INTEGER* freeBytesAvailableToCaller,
                         ULARGE_INTEGER* totalNumberOfBytes, ULARGE_INTEGER* totalNumberOfFreeBytes);
BOOL GetDiskFreeSpaceExA(LPCSTR directoryName, ULARGE_INTEGER* freeBytesAvailableToCaller,
                         ULARGE_INTEGER* totalNumberOfBytes, ULARGE_INTEGER* totalNumberOfFreeBytes);
inline BOOL GetDiskFreeSpaceEx(LPCWSTR directoryName, ULARGE_INTEGER* freeBytesAvailableToCaller,
                               ULARGE_INTEGER* totalNumberOfBytes, ULARGE_INTEGER* totalNumberOfFreeBytes) {
  return GetDiskFreeSpaceExW(directoryName, freeBytesAvailableToCaller, totalNumberOfBytes, totalNumberOfFreeBytes);
}
// The drive roots of the host ("C:\" and the like, one per drive folder under
// the host root), each ended by a zero, the list by a second zero. Returns the
// length without the final zero, or the size needed when the buffer is short.
DWORD GetLogicalDriveStringsW(DWORD bufferLength, LPWSTR buffer);
inline DWORD GetLogicalDriveStrings(DWORD bufferLength, LPWSTR buffer) {
  return GetLogicalDriveStringsW(bufferLength, buffer);
}

// Times of an open file. Null or zero times are left as they are; the
// creation time cannot be set and is ignored.
BOOL GetFileTime(HANDLE file, LPFILETIME creationTime, LPFILETIME lastAccessTime, LPFILETIME lastWriteTime);
BOOL SetFileTime(HANDLE file, const FILETIME* creationTime, const FILETIME* lastAccessTime,
                 const FILETIME* lastWriteTime);

// "C:\Windows\Temp\" of the host, created when missing. Returns the length, or
// the size needed (terminator included) when the buffer is short.
DWORD GetTempPathW(DWORD bufferLength, LPWSTR buffer);
inline DWORD GetTempPath(DWORD bufferLength, LPWSTR buffer) { return GetTempPathW(bufferLength, buffer); }
// "<path>\<up to 3 prefix characters><hex number>.TMP" into a buffer of
// MAX_PATH characters. With unique 0 a new empty file of a free number is
// created; otherwise only the name is made. Returns the number, 0 on failure.
UINT GetTempFileNameW(LPCWSTR pathName, LPCWSTR prefixString, UINT unique, LPWSTR tempFileName);
inline UINT GetTempFileName(LPCWSTR pathName, LPCWSTR prefixString, UINT unique, LPWSTR tempFileName) {
  return GetTempFileNameW(pathName, prefixString, unique, tempFileName);
}

// The current folder in Windows form ("C:\..." under the host root; a folder
// outside it keeps its leading "/" with backslashes after it, which maps back
// to the same place). Returns the length, or the size needed when short.
DWORD GetCurrentDirectoryW(DWORD bufferLength, LPWSTR buffer);
inline DWORD GetCurrentDirectory(DWORD bufferLength, LPWSTR buffer) {
  return GetCurrentDirectoryW(bufferLength, buffer);
}
BOOL SetCurrentDirectoryW(LPCWSTR pathName);
inline BOOL SetCurrentDirectory(LPCWSTR pathName) { return SetCurrentDirectoryW(pathName); }

// The shell's test: whether a file or folder of that name exists.
BOOL PathFileExistsW(LPCWSTR path);
BOOL PathFileExistsA(LPCSTR path);
inline BOOL PathFileExists(LPCWSTR path) { return PathFileExistsW(path); }
