// The function switches of the AT port: body SAR, TAS mode, the SAR 3 dB
// fallback, the configuration items of AT+ESBP and the bootstrap
// configuration; and the setting of the RAT mode and bands with AT+GTACT=.
#pragma once

#include <string_view>

#include "sim/at_command_table.h"

namespace sim {

void RegisterCustomizerCommands(CommandTable& table);

// "=<mode>,<a1>,<a2>[,<code>...]" into the module state.
AtResult SetGtact(ModuleState& module, std::string_view args);

}  // namespace sim
