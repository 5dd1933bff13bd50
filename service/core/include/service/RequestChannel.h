// The config.ini request channel of the running service: the configuration
// thread that takes each request (the client writes its keys and sets
// [ServiceParameter] PleaseRead = 1), reloads the settings and wakes the
// workers; the guard thread that restores a damaged config.ini from its
// backup; the disk-space thread; and the three workers the requests wake.
// Every thread also ends on the service's stop event, so the stop sequence
// can wait for them before their events are closed.
#pragma once

#include <atomic>
#include <string>

#include "win32/types.h"

extern std::atomic<bool> g_bServiceRunning;
extern std::atomic<bool> g_bStoreFolderCreated;
// Auto-reset request events; made before the threads start and closed only
// after every thread that waits on them has ended.
extern HANDLE g_hFlashEvent;
extern HANDLE g_hPortConfigEvent;
extern HANDLE g_hTraceEvent;
// Manual-reset: set when the service stops.
extern HANDLE g_hServiceStopEvent;

// The log root: "c:\Telephonylogs" until host logging makes a store folder.
std::wstring GetLogRoot();
void SetLogRoot(const std::wstring& root);

// Makes the events that do not exist yet.
void CreateRequestEvents();
void CloseRequestEvents();

DWORD ParseConfigThread(LPVOID);
DWORD ConfigGuardThread(LPVOID);
DWORD DiskSpaceThread(LPVOID);
DWORD MonitorFlashThread(LPVOID);
DWORD MonitorPortConfigThread(LPVOID);
DWORD MonitorTraceThread(LPVOID);

void DistributeSignal();
void GetDiskSpace();
