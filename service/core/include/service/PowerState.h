// The host's power and screen state as the service last heard it, and
// whether the machine has modern standby. Written by the power and screen
// notifications, read anywhere.
#pragma once

#include <atomic>

#include "win32/types.h"

extern std::atomic<DWORD> g_dwPowerState;   // 1 while suspended or in standby
extern std::atomic<DWORD> g_dwScreenState;  // 0 off, 1 on, 2 unknown (also without modern standby)
extern std::atomic<DWORD> g_bModernStandby;  // the last result of CheckModernStandbyCapability
