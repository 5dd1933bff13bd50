// The conditional save: when a detector confirms a scenario, the logs of the
// moment are packed into {log root}\DETECTED_{reason}_{time}.zip. Saves run
// on threads of their own and are counted, so that the host-logging stop and
// the service stop wait for them before they stop or free what a save uses.
#pragma once

#include <functional>
#include <string>

#include "service/ScenarioEngine.h"
#include "win32/systime.h"
#include "win32/types.h"

// The thread body: packs the scenario `code`.
void HandleConditionalSaveThread(ScenarioType code);

// The reason text of a code ("DETECTED_NO_SERVICE_", ...,
// "DETECTED_UNKNOWN_REASON_"), and whether every switch its package needs
// is 1.
const wchar_t* ConditionalReasonText(ScenarioType code);
bool ConditionalSwitchesOn(ScenarioType code);

// Copies {log root}\Event_Recorder.txt into `folder`, replacing a file there.
bool CopyEventRecorderFile(const std::wstring& folder);
// The local time as "YYYY-MM-DD_HH_MM_SS" into a buffer of 80 characters,
// printed on the console; returns 1 (`record` asks for nothing more).
int MakeTimeText(wchar_t* buffer, int record);
// The local time (or `t`) as "YYYY_MMDD_HHMMSS" into a buffer of 260
// characters; returns 1.
int FormatCompactTimeStamp(wchar_t* buffer);
int FormatCompactTimeStamp(wchar_t* buffer, const SYSTEMTIME& t);

// Waits until no save runs, at most `boundMs`, calling `progress` (when set)
// about every second; true when none is left.
bool WaitConditionalSaves(DWORD boundMs, const std::function<void()>& progress);
int RunningConditionalSaves();
