// Autologger configurations: "logman ... autosession\NAME" writes them under
// HKEY_LOCAL_MACHINE\SYSTEM\CurrentControlSet\Control\WMI\Autologger\NAME,
// and a boot of the host starts each one as a running session.
//   values: FileName, MaxFileSize (MB), MinimumBuffers, MaximumBuffers,
//           BufferSize (KB), FlushTimer (s), ClockType (1 perf, 2 system,
//           3 cycle), LogFileMode (circular 0x2, sequential 0x1), Start 1,
//           Guid (the session's)
//   one sub-key per provider GUID: Enabled 1, EnableLevel, MatchAnyKeyword
//           (REG_QWORD), EnableProperty 0
#pragma once

#include <string>

#include "logman/logman_command.h"

namespace logman {

inline constexpr const wchar_t* kAutologgerKey = L"SYSTEM\\CurrentControlSet\\Control\\WMI\\Autologger";

// Each returns the exit code, having printed what logman prints.
int CreateAutologger(const Command& c);
int UpdateAutologger(const Command& c);
int DeleteAutologger(const Command& c);

// Starts every configured autologger as a running session of its name,
// writing its file under C:\Windows\System32 when the name is bare. Returns
// how many started.
int BootAutologgers();

}  // namespace logman
