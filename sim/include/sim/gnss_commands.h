// AT+GTGPSPOWER: the GNSS receiver's power, one state for the whole module.
#pragma once

#include "sim/at_command_table.h"

namespace sim {

void RegisterGnssCommands(CommandTable& table);

}  // namespace sim
