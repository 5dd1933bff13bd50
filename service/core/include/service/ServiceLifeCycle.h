// The service main, its control handler and status reports, and the console
// control handler through which the running service learns of a logoff and
// of the machine's shutdown.
#pragma once

#include "win32/types.h"

inline constexpr const wchar_t* kServiceName = L"PalvenorService";

void ServiceMain(DWORD argc, LPWSTR* argv);
void ServiceCtrlHandler(DWORD control);
void ReportServiceStatus(DWORD currentState, DWORD win32ExitCode, DWORD waitHint);
// Steps of the service main after its registration, as a function of their own.
void RunServiceWork();
// While the stop waits for the threads: stop pending with the next check point.
void ReportStopProgress();
BOOL HandlerPCRoutine(DWORD ctrlType);
void HandlePCShutdown();
// Starts a program for the interactive user. The host has one user session,
// so the program starts as the service's own process would: returns 1.
int RunInUserSession(const wchar_t* application, wchar_t* commandLine);
