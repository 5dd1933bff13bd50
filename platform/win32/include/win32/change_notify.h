// Folder change notifications. The handle is signaled when something the
// filter names changes in the folder (and, with watchSubtree, below it);
// waiting does not reset it. FindNextChangeNotification re-arms it; a change
// that happened while it was signaled is kept and signals it again at once, so
// no change is missed between two waits.
#pragma once

#include "win32/types.h"

constexpr DWORD FILE_NOTIFY_CHANGE_FILE_NAME = 0x001;
constexpr DWORD FILE_NOTIFY_CHANGE_DIR_NAME = 0x002;
constexpr DWORD FILE_NOTIFY_CHANGE_ATTRIBUTES = 0x004;
constexpr DWORD FILE_NOTIFY_CHANGE_SIZE = 0x008;
constexpr DWORD FILE_NOTIFY_CHANGE_LAST_WRITE = 0x010;
constexpr DWORD FILE_NOTIFY_CHANGE_LAST_ACCESS = 0x020;  // accepted; reads are not reported
constexpr DWORD FILE_NOTIFY_CHANGE_CREATION = 0x040;
constexpr DWORD FILE_NOTIFY_CHANGE_SECURITY = 0x100;

// INVALID_HANDLE_VALUE on failure: a missing folder, a path that is not a
// folder (ERROR_DIRECTORY), an empty or unknown filter.
HANDLE FindFirstChangeNotificationW(LPCWSTR pathName, BOOL watchSubtree, DWORD notifyFilter);
HANDLE FindFirstChangeNotificationA(LPCSTR pathName, BOOL watchSubtree, DWORD notifyFilter);
inline HANDLE FindFirstChangeNotification(LPCWSTR pathName, BOOL watchSubtree, DWORD notifyFilter) {
  return FindFirstChangeNotificationW(pathName, watchSubtree, notifyFilter);
}
// Fails (ERROR_ACCESS_DENIED) once the watched folder itself has been deleted
// or moved away; the caller then sets up a new watch.
BOOL FindNextChangeNotification(HANDLE changeHandle);
BOOL FindCloseChangeNotification(HANDLE changeHandle);
