// The power events of the host event channel (win32/host_events.h), one a
// line:
//   "power <type>"             a power transition of the given PBT_ type
//   "display <value>"          the display's state (GUID_MONITOR_POWER_ON)
//   "setting <GUID> <value>"   a change of any power setting, 32-bit data
// The channel keeps the display state: it is the value of the last display
// event (or monitor setting) posted, on (1) while there was none.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "win32/types.h"

namespace win32::power_events {

struct PowerEvent {
  enum class Kind { Power, Setting };
  Kind kind = Kind::Power;
  ULONG type = 0;      // Power: the PBT_ type
  GUID setting{};      // Setting: the power setting (GUID_MONITOR_POWER_ON for a display event)
  DWORD value = 0;     // Setting: its new value
};

std::string PowerLine(ULONG type);
std::string DisplayLine(DWORD value);
std::string SettingLine(const GUID& setting, DWORD value);

// A power event of the channel; nothing for any other line.
std::optional<PowerEvent> Parse(std::string_view line);

// The display state of the current host root's channel.
DWORD CurrentDisplayState();

// The names a person types: suspend (4), standby (5), resume-suspend (7),
// resume-standby (8), resume-auto (18) or a number; on (1), off (0) or a
// number. Numbers are decimal or "0x" hex and fit 32 bits.
std::optional<ULONG> PowerTypeFromName(std::string_view name);
std::optional<DWORD> DisplayValueFromName(std::string_view name);
std::optional<DWORD> NumberFromText(std::string_view text);

}  // namespace win32::power_events
