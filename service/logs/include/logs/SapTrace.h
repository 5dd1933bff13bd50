// The modem application processor's ("sAP") log. Live: host logging's start
// makes sure the modem's ADB port is present (switching it on over the
// trace-port service and waiting for its arrival), and its stop raises the
// stop flag. Beside them a reader that has the sAP console print its stored
// log and then follow new lines into time-stamped files of the log root; no
// road starts it.
#pragma once

#include <atomic>
#include <string>

#include "win32/types.h"

// True: no reader runs, or the running one is to stop.
extern std::atomic<bool> g_bSapStop;

// 1 when the ADB port is present at the end (only with SAPLOGGING 1).
int SapTraceStart();
void SapTraceStop();

// How long SapTraceStart waits for the ADB port.
inline constexpr DWORD kAdbPortWaitMs = 5000;

DWORD ReadSapTraceThread(LPVOID);
bool OpenSAPPort();
void CloseSAPPort();
// 1 when the write succeeded, 0 when it failed or `handle` is null.
int SendCommandToSapPort(HANDLE handle, const char* command);
// Packs the closed reader file; the argument is a new'd std::wstring with
// its path, which the thread deletes.
DWORD CompressSapLogThread(LPVOID path);
DWORD GetSerialBytesWaiting(HANDLE handle);
bool ReadSerialByte(BYTE* byte, HANDLE handle);
void StartAplogOutputThread();
// Deletes the usbser driver's "VerboseOn" value when this service's verbose
// start set it; the interpreter's result, or 0 when nothing was run.
DWORD DeleteUsbserVerboseValue();
// The reader file started at local time `t` in `root`.
std::wstring SapLogFileName(const std::wstring& root, const SYSTEMTIME& t);
// The bytes of one EtlSize unit (1 MiB); tests make it small.
extern std::atomic<unsigned long long> g_sapEtlUnitBytes;
// The size limit of one reader file: EtlSize units, 100 when EtlSize is 0 or
// below.
unsigned long long SapFileLimitBytes();

void InstallSapTrace();
