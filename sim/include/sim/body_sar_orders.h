// The orders and settings of the body SAR model:
//   sar dump <t>|default   the lines of table t (or the default table), all parts in order
//   sar reset              every table back to the default table
//   set sar_enable|sar_on|sar_mode|sar_profile|sar_trigidx <n>, set sar_version <text>
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "sim/module_state.h"
#include "sim/order_table.h"

namespace sim {

class Simulator;

void RegisterBodySarOrders(OrderTable& table, Simulator& simulator);

// Sets one of the sar_ keys; an error text, or empty when set.
std::string SetBodySarValue(ModuleState& state, std::string_view key, std::string_view value);
std::vector<std::string> BodySarKeys();

}  // namespace sim
