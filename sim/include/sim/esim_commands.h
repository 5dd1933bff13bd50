// The AT commands of the module's eSIM side: identity queries (firmware
// text, EID, ICCID), the dual-SIM path and profile switch, the configuration
// URL with its unlock and the two-step reboot, and the card commands that
// reach the eUICC (AT+CSIM, AT+CCHO, AT+CGLA, AT+CCHC).
#pragma once

#include "sim/at_command_table.h"

namespace sim {

// 27.007 error numbers of the card commands.
inline constexpr int kCmeOperationNotAllowed = 3;
inline constexpr int kCmeSimNotInserted = 10;
inline constexpr int kCmeSimBusy = 14;
inline constexpr int kCmeIncorrectPassword = 16;
inline constexpr int kCmeInvalidIndex = 21;

void RegisterEsimCommands(CommandTable& table);

}  // namespace sim
