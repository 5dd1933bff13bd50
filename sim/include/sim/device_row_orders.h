// Orders on what the host made of the module's device rows: "problem <row>
// <code>" leaves a row's node with a problem number (0 clears it), "driver
// <row> <version>" installs another driver version for it.
#pragma once

#include "sim/order_table.h"

namespace sim {

class Simulator;

void RegisterDeviceRowOrders(OrderTable& table, Simulator& simulator);

}  // namespace sim
