/*
 * Handles the simulator's gnss order, which sets the times to first fix, switches the fix on or
 * off and picks a kind of corruption. GnssOrder changes the state and returns an error text, empty
 * on success, which the registered handler turns into the reply.
 */
#include "sim/gnss_orders.h"

#include "sim/simulator.h"

namespace sim {

namespace {

constexpr int kMaxTtffMs = 600000;

std::string GnssOrder(GnssState& g, const OrderArgs& a) {
  const auto& w = a.words;
  if (w.size() == 4 && w[0] == "ttff") {
    // Filled in a local array first, so one bad number leaves all three stored times as they were.
    std::array<int, 3> ms{};
    for (std::size_t i = 0; i < 3; ++i)
      if (!ParseInt(w[i + 1], 0, kMaxTtffMs, ms[i])) return "ttff takes 0 to " + std::to_string(kMaxTtffMs) + " ms";
    g.ttffMs = ms;
    return {};
  }
  if (w.size() == 2 && w[0] == "fix" && (w[1] == "on" || w[1] == "off")) {
    g.fixEnabled = w[1] == "on";
    return {};
  }
  if (w.size() == 2 && w[0] == "corrupt" && (w[1] == "checksum" || w[1] == "truncate")) {
    g.corruptNext = w[1] == "checksum" ? GnssState::Corruption::kChecksum : GnssState::Corruption::kTruncate;
    return {};
  }
  return "usage: gnss ttff <cold> <warm> <hot> | gnss fix on|off | gnss corrupt checksum|truncate";
}

}  // namespace

void RegisterGnssOrders(OrderTable& table, Simulator& s) {
  table.Register("gnss", [&s](const OrderArgs& a, const OrderReply& reply) {
    const std::string error = GnssOrder(s.state().gnss, a);
    reply(error.empty() ? "ok" : "error " + error);
  });
}

}  // namespace sim
