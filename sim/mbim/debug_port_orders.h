// Orders for the debug ports that answer on a tty:
//   md received               "ok {count} {sha256}[ frames a,b,...]" of the bytes since md clear
//   md clear                  forget what the MD logging port received
//   md stream <bytes/s>       trace records at that rate while the port is present (0: none)
//   md dump                   the memory-dump started and finished lines with the next records
//   sap lines <n>             lines of the stored log that "logread" prints (default 50)
//   sap rate <ms>             period of the lines "logread -f" prints (default 100)
//   arrival <row> <ms>        the next switch-on of that debug port by a trace-port
//                             command shows its row after ms (0: at once)
// The AT debug port ("debug-at") takes the port fault orders as the AT port does.
#pragma once

#include "mbim_module.h"
#include "sim/order_table.h"

namespace sim {

void RegisterDebugPortOrders(OrderTable& table, MbimModule& module);

}  // namespace sim
