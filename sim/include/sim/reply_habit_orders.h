// The orders that switch a port's reply habits (sim/reply_habits.h):
//   urc <port> off|between|inside|after [every]   one unsolicited line in every n replies
//   noise <port> <every>                          noise bytes ahead of every n-th reply (0: none)
//   late <port> <ms>                              the next reply only, ms late
//   echo <port> keep|normal                       echo stays on after ATE0, or follows it again
#pragma once

#include "sim/order_table.h"

namespace sim {

class Simulator;

void RegisterReplyHabitOrders(OrderTable& table, Simulator& simulator);

}  // namespace sim
