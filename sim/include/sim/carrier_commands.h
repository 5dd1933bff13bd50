// The carrier-mode commands: AT+GTLOCKCAR, AT+GTMSELCAR, AT+GTASELCAR and
// AT+GTFDCAR, read and set against the module's carrier model.
#pragma once

#include "sim/at_command_table.h"

namespace sim {

void RegisterCarrierCommands(CommandTable& table);

}  // namespace sim
