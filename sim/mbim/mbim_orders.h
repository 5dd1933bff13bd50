// The fault and state orders of the MBIM device, all under the verb "mbim":
//   mbim close | open                    close the device (hang-up) or open a new one
//   mbim delay <target> <ms>             hold back completions of the target
//   mbim drop <target> <count>           send no completion for the next count commands
//   mbim fail <target> <status> <count>  answer the next count commands with an MBIM status
//   mbim fragment <bytes>                split completions into transfers of at most bytes (0: the host's size)
//   mbim clear                           no more faults, and an empty history
//   mbim history                         "ok <command> | <command> ..." of the device-service commands
//                                        since the last clear, oldest first, each in the form of mbim last
//   mbim ready <state> | radio <sw> <hw> | register <state> | signal <rssi>
//        | packet <state> | connect <state>
//                                        change the state and indicate it to the host
//   mbim urc <text>                      an unsolicited AT line ("<text>\r\n") on the AT tunnel
//   mbim last                            "ok <service> <cid> <query|set> <payload hex>" of the last command
//   mbim state                           "ok debug=<ports> usb=<ports> boot=<mode>,<timeout> dipc=<count>"
// A target is any, basic, attunnel, trace, usb, fwupdate or tools.
#pragma once

#include "mbim_module.h"
#include "sim/order_table.h"

namespace sim {

void RegisterMbimOrders(OrderTable& table, MbimModule& module);

}  // namespace sim
