#pragma once

#include "win32/types.h"

// Drops one reference to a kernel object. A closed or unknown handle gives
// FALSE and ERROR_INVALID_HANDLE, never a crash.
BOOL CloseHandle(HANDLE h);

constexpr DWORD DUPLICATE_CLOSE_SOURCE = 0x1;
constexpr DWORD DUPLICATE_SAME_ACCESS = 0x2;
// Within this process only: a new handle to the same object.
BOOL DuplicateHandle(HANDLE sourceProcess, HANDLE source, HANDLE targetProcess, LPHANDLE target, DWORD access,
                     BOOL inherit, DWORD options);

HANDLE GetCurrentProcess();
DWORD GetCurrentProcessId();
