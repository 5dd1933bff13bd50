// The service's start and stop sequences, run by the service main.
#pragma once

#include "win32/types.h"

// The version the start logs.
inline constexpr const char* kServiceVersion = "5.0.6";

// 1 when the Mobile Broadband client initialised, else 0.
int VyxWorkStart();
// Stops host logging when it runs, closes the MBIM client, stops the monitor
// threads (waiting for them, with a bound, before their events are closed)
// and closes the log; returns 1.
int VyxWorkClose();

void StartMonitorThread();
// Signals the monitor threads and waits up to `boundMs` for them; true when
// all ended (their events are closed then). While it waits it calls the stop
// progress report of the service main about once a second.
bool StopMonitorThreads(DWORD boundMs);
void InitDeviceTable();
void ResetStartFlags();
void PublishSystemInfo();
void ResetConfigStartValues();
void EnsureStorePathFolder();
int RemoveLocalFile(const wchar_t* path);
