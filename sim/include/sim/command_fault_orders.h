// The orders for per-command faults:
//   fail <command> error | cme <n> | mute | off
//   answer <command> <lines> | off     lines separated by the two characters \n
#pragma once

#include "sim/order_table.h"

namespace sim {

class Simulator;

void RegisterCommandFaultOrders(OrderTable& table, Simulator& simulator);

}  // namespace sim
