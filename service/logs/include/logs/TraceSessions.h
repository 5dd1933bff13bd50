// The event-trace sessions of host logging, run with logman through the
// command interpreter: the start operations (thread bodies of the start
// sequence), their stop operations, the autologger (boot) sessions and the
// waiter for the previous boot's files.
#pragma once

#include "win32/types.h"

DWORD AcpiEtlStart(LPVOID = nullptr);
DWORD NetadapterTraceStart(LPVOID = nullptr);
DWORD NetWwanStart(LPVOID = nullptr);
DWORD WwanRelatedTraceStart(LPVOID = nullptr);
DWORD WdfTraceStart(LPVOID = nullptr);

void AcpiEtlStop(bool restart);
void NetadapterTraceStop();
void NetWwanStop();
void WwanRelatedTraceStop(bool restart);
void WdfTraceStop(bool restart);
void BootTraceStop();

void BootTraceStartNetWwan();
void BootTraceStartNetadapter();
void BootTraceStartWwanRelated();
void ClearNetWwanBootTrace();
void ClearNetadapterBootTrace();
void ClearWwanRelatedBootTrace();

// The size limit of the sequence sessions: [Modembroadbandlog] EtlSize, or
// 100 when it is 0 or below.
int SequenceSizeLimit();

// Waits (up to 11 checks, 2 s apart) for the previous boot's `name` in
// C:\Windows\System32 and copies it into the log root. The argument is a
// wide file name with static lifetime.
DWORD WaitBootTraceFile(LPVOID name);
// The waiter's pause; tests shorten it.
extern DWORD g_bootWaitPauseMs;
