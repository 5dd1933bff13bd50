// A thin operating-system layer: wrappers of the serial-port calls, the
// system's error texts, file-system queries that throw an exception of their
// own, and path operations on wide strings ("\" and "/" both separate; a
// drive prefix is a letter and ":"; a network root starts with two
// separators and a name). No road of the service uses it yet.
#pragma once

#include <cstdint>
#include <exception>
#include <string>
#include <vector>

#include "win32/comm.h"
#include "win32/file_io.h"
#include "win32/handles.h"
#include "win32/types.h"

namespace Vyx::OS {

DWORD GetLastErrorCode();
// The system's text for the code, line end included; empty for 0 or a code
// without a text.
std::string GetErrorText(int code);

// A wide text in the runtime's current locale; empty when it cannot be
// converted.
std::string ToNarrow(const std::wstring& text);

namespace Serial {

// "\\.\COM<n>", read and write, not shared; the invalid handle value when it
// cannot be opened.
HANDLE Open(int& portNumber);
// The others: 0 when the call succeeds, -1 when it fails (the cause is the
// thread's last error).
int Close(HANDLE port);
int ClearError(HANDLE port, DWORD& errors, COMSTAT& status);
int GetModemStatus(HANDLE port, DWORD& status);
int GetState(HANDLE port, DCB& dcb);
int SetState(HANDLE port, DCB& dcb);
int SetBaudRate(HANDLE port, int baudRate);
int GetTimeouts(HANDLE port, COMMTIMEOUTS& timeouts);
int SetTimeouts(HANDLE port, COMMTIMEOUTS& timeouts);
int Purge(HANDLE port, DWORD flags);
int Setup(HANDLE port, DWORD inputQueue, DWORD outputQueue);
int Read(HANDLE port, void* buffer, DWORD count, DWORD& transferred, OVERLAPPED* overlapped);
int Write(HANDLE port, const void* buffer, DWORD count, DWORD& transferred, OVERLAPPED* overlapped);

}  // namespace Serial

namespace FileSystem {

class FileSystemException : public std::exception {
 public:
  FileSystemException(std::string where, std::wstring path, int code)
      : where(std::move(where)), path(std::move(path)), code(code) {}
  ~FileSystemException() override = default;
  // where; with a path: ': "<path>"', a line feed, "Error Code:(<code>Error
  // Code:). " and the system's text of the code.
  virtual const std::string& Message();

  std::string where;
  std::wstring path;
  int code;

 private:
  std::string message_;
};

enum FileType { StatusError = 0, NotFound = 1, Regular = 2, Directory = 3, TypeUnknown = 9 };
constexpr int PermsNotKnown = 0xFFFF;

struct FileStatus {
  int type = StatusError;
  int permissions = PermsNotKnown;
};

struct SpaceInfo {
  std::uint64_t capacity = 0;
  std::uint64_t free = 0;
  std::uint64_t available = 0;
};

FileStatus Status(const std::wstring& path);
bool Exists(const std::wstring& path);
bool IsDirectory(const std::wstring& path);
bool ListDirectories(const std::wstring& folder, std::vector<std::wstring>& list);
bool ListFiles(const std::wstring& folder, std::vector<std::wstring>& list);
// These throw FileSystemException (where: "Vyx::OS::FileSystem::<name>").
std::uint64_t GetFileSize(const std::wstring& path);
std::wstring GetCurrentDirectory();
std::wstring OsaGetModuleFileName();
std::wstring GetModuleDirectory();
SpaceInfo space(const std::wstring& path);
bool MakeDirectory(const std::wstring& path);
bool RemoveFile(const std::wstring& path);
bool RemoveEmptyDirectory(const std::wstring& path);
bool ChangeCurrentDirectory(const std::wstring& path);
bool MoveOrReplace(const std::wstring& from, const std::wstring& to);
// Throws when the code is not 0; false otherwise.
bool ThrowOnError(int code, const std::string& where, const std::wstring& path = {});

// Path operations; they never throw.
std::wstring Append(const std::wstring& path, const std::wstring& name);
std::wstring FileName(const std::wstring& path);
std::wstring Extension(const std::wstring& path);
std::wstring ParentPath(const std::wstring& path);
std::wstring& ReplaceExtension(std::wstring& path, const std::wstring& extension);
int Compare(const std::wstring& a, const std::wstring& b);

}  // namespace FileSystem

}  // namespace Vyx::OS
