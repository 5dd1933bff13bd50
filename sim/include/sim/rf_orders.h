// The RF model's order and the module's own reboot:
//   show rf    "ok" and one item per tab: the RX and antenna paths, the TX
//              powers set, forced TX, the test state, the last start
//              command, the NR antenna states (live/NV) and the tuner values
// The NR antenna states are set with "set ntxant<band> <state>".
#pragma once

#include "sim/order_table.h"

namespace sim {

class Simulator;

// Also lets AT+CFUN=15 reboot the module about 200 ms after its answer.
void RegisterRfOrders(OrderTable& table, Simulator& simulator);

}  // namespace sim
