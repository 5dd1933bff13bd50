// The queries and settings of the data-call, device, SIM and auxiliary pages:
// AT+CGATT, AT+XDNS, AT+CGEQOS, AT+MGAUTH, AT+CCLK, AT+CFUN, AT+CCID and the
// facility list of AT+CLCK=?.
#pragma once

#include "sim/at_command_table.h"

namespace sim {

void RegisterFieldCommands(CommandTable& table);

}  // namespace sim
