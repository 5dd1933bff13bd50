/*
 * Two orders that change how a device row looks to the host: its problem code and its driver
 * version. Each checks its words and passes them to the simulator, whose returned text becomes the
 * reply.
 */
#include "sim/device_row_orders.h"

#include "sim/simulator.h"

namespace sim {

namespace {

// The problem numbers of the host's device manager fit in 16 bits.
constexpr int kMaxProblemCode = 0xFFFF;
constexpr std::size_t kMaxVersionLength = 64;

// Empty means success; otherwise the simulator's reason follows the word "error".
std::string Verdict(const std::string& error) { return error.empty() ? "ok" : "error " + error; }

}  // namespace

void RegisterDeviceRowOrders(OrderTable& table, Simulator& s) {
  table.Register("problem", [&s](const OrderArgs& a, const OrderReply& reply) {
    if (a.words.size() != 2) return reply("error usage: problem <row> <code>");
    int code = 0;
    if (!ParseInt(a.words[1], 0, kMaxProblemCode, code))
      return reply("error problem takes 0 to " + std::to_string(kMaxProblemCode));
    reply(Verdict(s.SetRowProblem(a.words[0], static_cast<std::uint32_t>(code))));
  });
  table.Register("driver", [&s](const OrderArgs& a, const OrderReply& reply) {
    // A version is a single word; one with a blank in it makes three words and gets the usage
    // line.
    if (a.words.size() != 2) return reply("error usage: driver <row> <version>");
    if (a.words[1].size() > kMaxVersionLength)
      return reply("error a version takes at most " + std::to_string(kMaxVersionLength) + " characters");
    reply(Verdict(s.SetRowDriver(a.words[0], a.words[1])));
  });
}

}  // namespace sim
