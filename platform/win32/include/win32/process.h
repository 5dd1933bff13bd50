// Child processes. The command line is split as Windows does (win32/cmdline.h)
// and the program is started directly, never through a shell. The process
// handle is signaled when the child ends; its exit code is STILL_ACTIVE until
// then.
//
// Finding the program: a name with a folder part is taken as given (through
// the host's path mapping), then without its ".exe" ending. A bare name is
// looked for, with and without ".exe", in the program folder, the host's
// C:\Windows\System32, the current folder and then each folder on PATH.
//
// The child gets only the standard handles: with STARTF_USESTDHANDLES the
// given file or pipe handles (a null one reads and writes nothing), otherwise
// this process's own. Its environment is this process's, or the given block,
// which keeps the host root variable when it lacks one. The child sees its
// command line exactly as given through GetCommandLineW.
#pragma once

#include "win32/types.h"

constexpr DWORD DETACHED_PROCESS = 0x00000008;
constexpr DWORD CREATE_NEW_CONSOLE = 0x00000010;
constexpr DWORD NORMAL_PRIORITY_CLASS = 0x00000020;
constexpr DWORD CREATE_NEW_PROCESS_GROUP = 0x00000200;
constexpr DWORD CREATE_UNICODE_ENVIRONMENT = 0x00000400;
constexpr DWORD CREATE_NO_WINDOW = 0x08000000;

constexpr DWORD STARTF_USESHOWWINDOW = 0x00000001;
constexpr DWORD STARTF_USESTDHANDLES = 0x00000100;

struct STARTUPINFOW {
  DWORD cb;
  LPWSTR lpReserved;
  LPWSTR lpDesktop;
  LPWSTR lpTitle;
  DWORD dwX;
  DWORD dwY;
  DWORD dwXSize;
  DWORD dwYSize;
  DWORD dwXCountChars;
  DWORD dwYCountChars;
  DWORD dwFillAttribute;
  DWORD dwFlags;
  WORD wShowWindow;
  WORD cbReserved2;
  LPBYTE lpReserved2;
  HANDLE hStdInput;
  HANDLE hStdOutput;
  HANDLE hStdError;
};
using LPSTARTUPINFOW = STARTUPINFOW*;

struct STARTUPINFOA {
  DWORD cb;
  LPSTR lpReserved;
  LPSTR lpDesktop;
  LPSTR lpTitle;
  DWORD dwX;
  DWORD dwY;
  DWORD dwXSize;
  DWORD dwYSize;
  DWORD dwXCountChars;
  DWORD dwYCountChars;
  DWORD dwFillAttribute;
  DWORD dwFlags;
  WORD wShowWindow;
  WORD cbReserved2;
  LPBYTE lpReserved2;
  HANDLE hStdInput;
  HANDLE hStdOutput;
  HANDLE hStdError;
};
using LPSTARTUPINFOA = STARTUPINFOA*;
using STARTUPINFO = STARTUPINFOW;
using LPSTARTUPINFO = STARTUPINFOW*;

struct PROCESS_INFORMATION {
  HANDLE hProcess;
  HANDLE hThread;
  DWORD dwProcessId;
  DWORD dwThreadId;
};
using LPPROCESS_INFORMATION = PROCESS_INFORMATION*;

// This process's start-up information: no flags, no handles.
void GetStartupInfoW(LPSTARTUPINFOW startupInfo);
inline void GetStartupInfo(LPSTARTUPINFOW startupInfo) { GetStartupInfoW(startupInfo); }

// FALSE with ERROR_FILE_NOT_FOUND when the program is not found,
// ERROR_DIRECTORY for a working folder that is not one, ERROR_BAD_EXE_FORMAT
// for a file that cannot be run; nothing is left running then. The window and
// console flags are accepted (there is no window to hide); CREATE_SUSPENDED is
// not supported (ERROR_NOT_SUPPORTED).
BOOL CreateProcessW(LPCWSTR applicationName, LPWSTR commandLine, LPSECURITY_ATTRIBUTES processAttributes,
                    LPSECURITY_ATTRIBUTES threadAttributes, BOOL inheritHandles, DWORD creationFlags,
                    LPVOID environment, LPCWSTR currentDirectory, LPSTARTUPINFOW startupInfo,
                    LPPROCESS_INFORMATION processInformation);
BOOL CreateProcessA(LPCSTR applicationName, LPSTR commandLine, LPSECURITY_ATTRIBUTES processAttributes,
                    LPSECURITY_ATTRIBUTES threadAttributes, BOOL inheritHandles, DWORD creationFlags,
                    LPVOID environment, LPCSTR currentDirectory, LPSTARTUPINFOA startupInfo,
                    LPPROCESS_INFORMATION processInformation);
inline BOOL CreateProcess(LPCWSTR applicationName, LPWSTR commandLine, LPSECURITY_ATTRIBUTES processAttributes,
                          LPSECURITY_ATTRIBUTES threadAttributes, BOOL inheritHandles, DWORD creationFlags,
                          LPVOID environment, LPCWSTR currentDirectory, LPSTARTUPINFOW startupInfo,
                          LPPROCESS_INFORMATION processInformation) {
  return CreateProcessW(applicationName, commandLine, processAttributes, threadAttributes, inheritHandles,
                        creationFlags, environment, currentDirectory, startupInfo, processInformation);
}

// STILL_ACTIVE while the child runs; its exit status once it has ended (128
// plus the signal number for a child ended by a signal, the code given to
// TerminateProcess for one ended that way).
BOOL GetExitCodeProcess(HANDLE process, LPDWORD exitCode);
// Kills the child at once. FALSE with ERROR_ACCESS_DENIED when it has already
// ended.
BOOL TerminateProcess(HANDLE process, UINT exitCode);
// Kills the child and, when it was started with CREATE_NEW_PROCESS_GROUP,
// every process of its group: the processes it started and theirs, unless
// they left the group. FALSE with ERROR_ACCESS_DENIED when nothing was left
// to end.
BOOL TerminateProcessTree(HANDLE process, UINT exitCode);
DWORD GetProcessId(HANDLE process);

// The C run time's command runner: runs `command` through the command
// interpreter, as "cmd.exe /c command" (the program search finds the
// interpreter in C:\Windows\System32), with this process's standard handles,
// and waits for it. Returns the interpreter's exit code, or -1 with errno set
// when it cannot be started. For a null command: non-zero when an interpreter
// can be found. Nothing here ever goes through /bin/sh.
int _wsystem(const wchar_t* command);
