// The AT commands the network page sends, answered from the network model.
#pragma once

#include "sim/at_command_table.h"

namespace sim {

void RegisterNetworkCommands(CommandTable& table);

}  // namespace sim
