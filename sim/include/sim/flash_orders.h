// The orders of the module's download mode and flash port:
//   download on|off                      enter download mode (as BootMode 1 with the default wait), or boot normally
//   flash rate <KiB/s>|off               the module takes data at most that fast
//   flash fail <bytes> drop|nak|mute     after that many data bytes: drop the port, refuse, or stop answering
//   flash stay on|off                    after a reboot order the module does not come back
//   log flash                            every image received (kind, size, verdict, header values)
#pragma once

#include "sim/order_table.h"

namespace sim {

class Simulator;

void RegisterFlashOrders(OrderTable& table, Simulator& simulator);

}  // namespace sim
