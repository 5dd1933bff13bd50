// The module's body SAR commands (AT+BODYSAR...), answered from the body SAR
// model.
#pragma once

#include "sim/at_command_table.h"

namespace sim {

void RegisterBodySarCommands(CommandTable& table);

}  // namespace sim
