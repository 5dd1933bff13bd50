// The fault orders of the META port:
//   meta silent <ordinal>|all on|off   no answer (to one ordinal or to all)
//   meta error <ordinal> <code>|off    answer the ordinal with an error code
//   meta log                           the ordinals received, oldest first
//   meta mode                          "ok on" while in META mode, else "ok off"
// The port itself is dropped and restored with "drop meta" / "restore meta".
#pragma once

#include "sim/order_table.h"

namespace sim {

class Simulator;

void RegisterMetaOrders(OrderTable& table, Simulator& simulator);

}  // namespace sim
