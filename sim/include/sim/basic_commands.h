// AT (attention) and ATE0 / ATE1 (command echo off / on).
#pragma once

#include "sim/at_command_table.h"

namespace sim {

void RegisterBasicCommands(CommandTable& table);

}  // namespace sim
