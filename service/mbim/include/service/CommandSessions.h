// The command sessions the service opened on device services, so they are
// opened again after the interface comes back and closed at shut-down.
// Open, close, query and set each run under the client lock and wait for
// their own completion (CommandCompletions).
#pragma once

#include "service/MbnExports.h"
#include "win32/types.h"

// The plain code returned when no device-services context or service is
// there or a session cannot be opened.
constexpr HRESULT kMbnNotSupported = 50;

constexpr DWORD kOpenSessionTimeoutMs = 10000;
constexpr DWORD kCloseSessionTimeoutMs = 3000;

struct CommandSessionEntry {
  WCHAR deviceServiceID[64];
  DWORD inUse;  // 1: the row is taken
  LONG isOpen;  // 1: opened through this row and not closed since
};

constexpr int kCommandSessionRows = 32;
extern CommandSessionEntry g_CommandSessions[kCommandSessionRows];

// The in-use row with this id, or null.
CommandSessionEntry* FindSessionEntry(LPCWSTR deviceServiceID);
// The first row not in use, or null.
CommandSessionEntry* FindFreeSessionEntry();
