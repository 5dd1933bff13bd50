// Background processes of the tool stand-ins (a trace session's writer, ...),
// recorded in the host root they work on: <root>/Tools/Tasks/<pid> holds the
// process's start time, so that a process id the system has since given to
// another process is never touched. Only processes whose environment names
// the same host root count as the host root's.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string>
#include <vector>

namespace win32::host {

// Records this process as a background task of the current host root.
bool RecordBackgroundTask();
// Whether process `pid` has recorded itself as a task of the current root.
bool IsRecordedTask(pid_t pid);
// Removes this process's record.
void ForgetBackgroundTask();
// Ends every recorded task of the current host root that still runs, and
// removes the records. Returns how many were ended.
int StopBackgroundTasks();

// Whether process `pid` runs with the same host root in its environment as
// this process (compared as canonical paths).
bool RunsUnderThisRoot(pid_t pid);
// The process's start time in clock ticks since boot, or "" once it is gone.
std::string ProcessStartTime(pid_t pid);
// The processes of this system, as ids.
std::vector<pid_t> AllProcesses();
// The name of the program process `pid` runs (the last part of its path).
std::string ProcessImageName(pid_t pid);
// The parent of process `pid`, or 0.
pid_t ParentProcess(pid_t pid);

}  // namespace win32::host
