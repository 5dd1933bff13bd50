// The thermal commands of the AT port: the thermal settings (switches, check
// interval, strategies, shutdown temperatures, zone thresholds and sensor
// zones) and the monitor's readings (sensor temperatures, TX power and
// throttling of the carriers).
#pragma once

#include "sim/at_command_table.h"

namespace sim {

void RegisterThermalCommands(CommandTable& table);

}  // namespace sim
