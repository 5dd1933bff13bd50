/*
 * Adds the radio model to the "show" order and lets the module state ask for a delayed reboot
 * through the simulator.
 */
#include "sim/rf_orders.h"

#include "sim/simulator.h"

namespace sim {

namespace {

constexpr std::chrono::milliseconds kSelfRebootDelay{200};

}  // namespace

void RegisterRfOrders(OrderTable& table, Simulator& s) {
  s.state().requestReboot = [&s] { s.RebootSoon(kSelfRebootDelay); };
  // "show" may already serve other models: "show rf" joins it.
  const OrderHandler* existing = table.Find("show");
  // Captured by value below, so the earlier handler still answers other "show" orders after this
  // function returns.
  const OrderHandler previous = existing ? *existing : OrderHandler();
  table.Register("show", [&s, previous](const OrderArgs& a, const OrderReply& reply) {
    if (a.words.size() == 1 && a.words[0] == "rf") {
      std::string line = "ok";
      for (const std::string& item : s.state().rf.Describe()) line += "\t" + item;
      return reply(line);
    }
    if (previous) return previous(a, reply);
    reply("error usage: show rf");
  });
}

}  // namespace sim
