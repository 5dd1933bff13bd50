// The orders that steer the GNSS receiver's fix model:
//   gnss ttff <cold ms> <warm ms> <hot ms>   time to the first fix after a power-on by start mode
//   gnss fix on|off                           off: the receiver loses its fix until turned on again
//   gnss corrupt checksum|truncate            the next epoch's first sentence gets a wrong checksum or is cut
#pragma once

#include "sim/order_table.h"

namespace sim {

class Simulator;

void RegisterGnssOrders(OrderTable& table, Simulator& simulator);

}  // namespace sim
