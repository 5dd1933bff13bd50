// The AT commands of the module's TA-SAR function and its body SAR switch,
// answered from the TA-SAR model.
#pragma once

#include "sim/at_command_table.h"

namespace sim {

void RegisterTaSarCommands(CommandTable& table);

}  // namespace sim
