// The order that sets the module's carrier model directly:
//   carrier lock <status> <id>   lock status 0 or 1 and its carrier id
//   carrier manual <id>          manually selected carrier, 65535 for none
//   carrier auto <0|1>           automatic selection off or on
//   carrier factory <id>         factory-default carrier
//   carrier                      shows the model: "ok lock=<s>,<id> manual=<id> auto=<n> factory=<id>"
#pragma once

#include "sim/order_table.h"

namespace sim {

class Simulator;

void RegisterCarrierOrders(OrderTable& table, Simulator& simulator);

}  // namespace sim
