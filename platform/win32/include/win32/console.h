// Console control handlers. The events reach the process from two places:
// SIGHUP raises CTRL_LOGOFF_EVENT and SIGTERM CTRL_SHUTDOWN_EVENT (after the
// handlers have run for SIGTERM, the process ends by that signal, as a
// process does when the machine goes down), and the host event channel's
// "session logoff" and "session shutdown" raise the same two events without
// ending the process. Handlers run on a thread of the layer, the last added
// first, until one returns TRUE.
#pragma once

#include "win32/types.h"

constexpr DWORD CTRL_C_EVENT = 0;
constexpr DWORD CTRL_BREAK_EVENT = 1;
constexpr DWORD CTRL_CLOSE_EVENT = 2;
constexpr DWORD CTRL_LOGOFF_EVENT = 5;
constexpr DWORD CTRL_SHUTDOWN_EVENT = 6;

using PHANDLER_ROUTINE = BOOL (*)(DWORD ctrlType);

BOOL SetConsoleCtrlHandler(PHANDLER_ROUTINE handler, BOOL add);

// Debugger output: the text goes to standard error with a "debug: " mark.
void OutputDebugStringW(LPCWSTR text);
void OutputDebugStringA(LPCSTR text);
