// The GNSS receiver's commands, answered on both ports from the one module
// state: AT+GTGPSPOWER, AT+GTGPSCFG, AT+GTGPSEPO, AT+GTAGPSSERV,
// AT+GTGPSDELAID and AT+GTGPSCERT.
#pragma once

#include "sim/at_command_table.h"

namespace sim {

void RegisterGnssCommands(CommandTable& table);

}  // namespace sim
