// The log-gather package: a folder of the machine's Mobile Broadband
// system information in the log root, with a running log of every command,
// packed into one archive at the stop of host logging.
#pragma once

#include <string>

#include "win32/types.h"

void CreateMBBLogGatherPackageThread();
void StartMBBLogConditionalPackage();
DWORD MBBLogGatherPackage(LPVOID = nullptr);
DWORD MBBLogConditionalPackage(LPVOID = nullptr);
void RunMBBLogGatherPackageScript(bool compress);

// A tool's log copied under a new name: its source and its name in the
// package.
struct ToolLogCopy {
  const wchar_t* source;
  const wchar_t* newName;
};
extern const ToolLogCopy kToolLogCopies[4];
// The logs of the platform maker's firmware-update tools.
extern const wchar_t* const kFirmwareToolLogs[2];

// The bound of a package thread's wait; tests shorten it.
extern DWORD g_logGatherWaitMs;
