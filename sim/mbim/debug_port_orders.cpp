/*
 * Turns the text orders "md", "sap" and "arrival" into calls on the MBIM module's debug ports.
 * Each handler checks the word count and the number ranges before it calls the port, and sends one
 * reply on whichever path it leaves by. The handlers hold a reference to the module, so it must
 * outlive their use through the order table.
 */
#include "debug_port_orders.h"

namespace sim {

namespace {

constexpr int kMaxStreamRate = 4 * 1024 * 1024;
constexpr int kMaxStoredLines = 100000;
constexpr int kMaxArrivalMs = 60000;

std::string Verdict(const std::string& error) { return error.empty() ? "ok" : "error " + error; }

}  // namespace

void RegisterDebugPortOrders(OrderTable& table, MbimModule& module) {
  table.Register("md", [&module](const OrderArgs& a, const OrderReply& reply) {
    MdLoggingPort& md = module.mdLoggingPort();
    const auto& w = a.words;
    if (w.size() == 1 && w[0] == "received") return reply(md.Received());
    // The comma runs Clear first and then the reply, and the return keeps the handler from
    // reaching the usage text.
    if (w.size() == 1 && w[0] == "clear") return md.Clear(), reply("ok");
    if (w.size() == 1 && w[0] == "dump") return md.Dump(), reply("ok");
    int rate = 0;
    if (w.size() == 2 && w[0] == "stream") {
      // Once "stream" has matched, a bad rate gets its own message with the limit, 4194304,
      // instead of the usage line.
      if (!ParseInt(w[1], 0, kMaxStreamRate, rate))
        return reply("error stream takes 0 to " + std::to_string(kMaxStreamRate) + " bytes a second");
      md.Stream(rate);
      return reply("ok");
    }
    reply("error usage: md received | clear | dump | stream <bytes per second>");
  });
  table.Register("sap", [&module](const OrderArgs& a, const OrderReply& reply) {
    const auto& w = a.words;
    int n = 0;
    if (w.size() == 2 && w[0] == "lines" && ParseInt(w[1], 0, kMaxStoredLines, n)) {
      module.sapPort().SetStoredLines(n);
      return reply("ok");
    }
    if (w.size() == 2 && w[0] == "rate" && ParseInt(w[1], 1, 60000, n)) {
      module.sapPort().SetFollowPeriod(std::chrono::milliseconds(n));
      return reply("ok");
    }
    reply("error usage: sap lines <0 to 100000> | rate <1 to 60000 ms>");
  });
  table.Register("arrival", [&module](const OrderArgs& a, const OrderReply& reply) {
    int ms = 0;
    if (a.words.size() != 2 || !ParseInt(a.words[1], 0, kMaxArrivalMs, ms))
      return reply("error usage: arrival <debug row> <0 to 60000 ms>");
    // The row name is not checked here: an empty text from DelayArrival gives "ok", another text
    // follows "error ".
    reply(Verdict(module.DelayArrival(a.words[0], std::chrono::milliseconds(ms))));
  });
}

}  // namespace sim
