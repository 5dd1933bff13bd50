// Host logging's start and stop sequences, run by the trace thread when a
// control program turns [Modembroadbandlog] isServiceLogging to 1 or 0, and
// by the service stop when logging runs.
#pragma once

#include <atomic>

#include "win32/types.h"

extern std::atomic<bool> g_bTraceStopping;

int VyxTraceStart();
int VyxTraceStop();
// 1 when the run has a store folder (made now or before), 0 when none
// could be made.
int CreateLogFolder();
// One request of the trace thread: start or stop by isServiceLogging.
void ServeTraceRequest();
// Fills the service hooks with host logging's operations.
void InstallHostLogging();

// The bounds of the start threads' join and of the stop's joins; tests
// shorten them.
extern DWORD g_startJoinBoundMs;
extern DWORD g_stopJoinBoundMs;
