// The orders for the simulated eUICC:
//   euicc profiles default|none|ten   a preset profile list (none: empty)
//   euicc add <iccid> <class> <state> <name> [nickname=<text>] [spn=<text>] [ppr=<hex>]
//                                     class test|provisioning|operational,
//                                     state enabled|disabled|<0..255>,
//                                     name a word or hex:<bytes>
//   euicc clear                       no profiles
//   euicc eid <32 digits>
//   euicc channel <n>                 the next channel opened gets n (1 to 19)
//   euicc session <first>             CCHO session ids count from first
//   euicc mode t0|direct              responses behind 61xx, or at once
//   euicc result <tag> <n>|off        the next answer to that request carries n
//   euicc sw <hex prefix> <sw>        the next command beginning so answers sw
//   euicc sw off                      no such status words any more
//   euicc refresh <ms>|off            the card reset after a refreshing switch
//   euicc log                         each APDU: channel, command, answer, request
//   euicc state                       the profiles, open channels and sessions
#pragma once

#include "sim/order_table.h"

namespace sim {

class Simulator;

void RegisterEuiccOrders(OrderTable& table, Simulator& simulator);

}  // namespace sim
