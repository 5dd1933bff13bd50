// The host traces besides the sessions: the netsh trace that survives
// reboots, the event-log exports and their monitor, the geolocation
// recording, and the copies of the service log and the crash dumps into the
// log root.
#pragma once

#include <string>

#include "win32/types.h"

DWORD NetshStart(LPVOID = nullptr);
DWORD NetshStop(LPVOID = nullptr);

// Starts the event-log monitor unless one runs already.
DWORD WindowsEventsStart(LPVOID = nullptr);
DWORD MonitorWindowsEventThread(LPVOID stopEvent);
void ExportWindowsEventLogs();
// Wakes the monitor; returns its thread (to join) or null. The handle stays
// owned here.
HANDLE SignalWindowsEventMonitor();
// Closes the monitor's event and thread once the thread has ended; a monitor
// that still runs keeps them until a later call.
void ReleaseWindowsEventMonitor();

DWORD GeoTraceStart(LPVOID = nullptr);
// `joined`: the pack thread is handed to the stop sequence.
void GeoTraceStop(bool joined = true);

void CopyServiceLogToLogRoot();
void CopyCrashDumpFolder();

// The netsh command file's text as netsh's arguments: empty when it is to
// be refused (empty, several lines, not "netsh trace start ...", too long);
// `why` gets the reason.
std::wstring AcceptNetshCommandText(std::wstring text, std::string* why);
// The event-log monitor's period; tests shorten it.
extern DWORD g_eventMonitorPeriodMs;
