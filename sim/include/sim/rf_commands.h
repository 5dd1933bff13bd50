// The AT commands of the module's RF test side (RX and antenna paths, TX
// power tables, forced TX, the RF test mode and the NR antenna states) and of
// its antenna tuner. Registered after the field and network commands: the
// functionality command and the MIPI query are extended, not replaced.
#pragma once

#include "sim/at_command_table.h"

namespace sim {

void RegisterRfCommands(CommandTable& table);
void RegisterTunerCommands(CommandTable& table);

}  // namespace sim
