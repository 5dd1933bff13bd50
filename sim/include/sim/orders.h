// The simulator's fault orders:
//   delay <port> <ms>      hold each reply back by ms
//   chunks <port> <n>      send each reply in n writes a few ms apart
//   silent <port> on|off   read commands but answer nothing
//   drop <port>            close the port (clients see a hang-up), row removed
//   restore <port>         a new pty for the port, row back, "port ..." printed
//   set <key> <value>      change a module-state value
//   reboot                 drop every port, wait, power up afresh, restore
//   reboot hold            drop every port and stay away, until
//   reboot release         power up afresh and restore
//   quit                   stop the simulator
#pragma once

#include "sim/order_table.h"

namespace sim {

class Simulator;

void RegisterOrders(OrderTable& table, Simulator& simulator);

}  // namespace sim
