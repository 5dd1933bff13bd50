// The service log: every line goes, by the process-wide debug level, to the
// console, to the service log file or to both, after the local-time prefix
// "%d-%d-%d\t%02d:%02d:%02d.%03d\t".
//   0 nothing, 1 console, 2 console and file, 3 file; any other level prints
//   the prefix and "Wrong VYX debug level\n" on the console instead.
// The file is "Service_log\<date>_<h>_<m>_<s>.txt" in the program folder; at
// most ten such files are kept (one is deleted per opening). Every line is
// flushed and committed to the disk at once.
#pragma once

#include <atomic>
#include <cstdarg>
#include <cstddef>
#include <string>

#include "win32/types.h"

// Read by every thread that logs; set at start and by tests.
extern std::atomic<int> g_debugLevel;
extern wchar_t g_serviceLogFile[260];

// One levelled line (the message carries its own line end).
void VyxLog(const char* format, ...) __attribute__((format(printf, 1, 2)));
void VyxLogV(const char* format, va_list args);

// Appends to the open service log file under the log lock, flushes and
// commits; 0, or -1 when no file is open or the commit fails, or the flush's
// failure code.
int WriteServiceLog(const char* format, ...) __attribute__((format(printf, 1, 2)));

// 0 when the file is open (or already was), -1 when it cannot be opened.
int vyx_InitLogFile();
void CloseServiceLog();

// The program file's folder with its trailing backslash, in Windows form.
std::wstring GetModuleFolder();

// Deletes the entry that sorts first among those whose names begin with "2"
// once there are `maxCount` or more (`folder` ends with a backslash).
void PruneLogFolder(const std::wstring& folder, int maxCount);

// Formats at most 1023 wide characters and sends them to the debugger output.
void ReportDebugError(const wchar_t* format, ...);

// The number printed as "tid" in thread lines: the 64-bit FNV-1a hash of the
// thread id's four bytes, lowest first.
std::size_t LogThreadNumber(DWORD threadId);
std::size_t LogThreadNumber();
