/*
 * Holds the process-wide power, screen and modern-standby states as atomics.
 */
#include "service/PowerState.h"

std::atomic<DWORD> g_dwPowerState{0};
std::atomic<DWORD> g_dwScreenState{2};
std::atomic<DWORD> g_bModernStandby{0};
