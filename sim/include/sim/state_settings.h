// The module-state values a test may change with "set <key> <value>".
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "sim/module_state.h"

namespace sim {

// Sets the value; returns an empty text on success, else why not.
std::string SetStateValue(ModuleState& state, std::string_view key, std::string_view value);

// The keys, in table order.
std::vector<std::string> StateKeys();

}  // namespace sim
