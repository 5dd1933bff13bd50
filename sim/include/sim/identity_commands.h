// The identity and mode queries: AT+CGMI, AT+CGMM, AT+CGMR, AT+CGSN, AT+CFSN,
// ATI9, AT+GTPCIOTEN, AT+GTDEVMODE, AT+GTCFGELEMVER and AT+GTCUSTDATAVER.
#pragma once

#include "sim/at_command_table.h"

namespace sim {

void RegisterIdentityCommands(CommandTable& table);

}  // namespace sim
