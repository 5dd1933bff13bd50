#include "sim/meta_orders.h"

#include "sim/simulator.h"

namespace sim {

void RegisterMetaOrders(OrderTable& table, Simulator& s) {
  table.Register("meta", [&s](const OrderArgs& a, const OrderReply& reply) {
    const char* usage = "error usage: meta silent <ordinal>|all on|off | meta error <ordinal> <code>|off | meta log | meta mode";
    if (a.words.empty()) return reply(usage);
    MetaEngine& engine = s.meta().engine();
    const std::string& verb = a.words[0];
    if (verb == "log" && a.words.size() == 1) {
      std::string line = "ok";
      for (std::uint32_t ordinal : engine.ordinalLog()) line += " " + std::to_string(ordinal);
      return reply(line);
    }
    if (verb == "mode" && a.words.size() == 1) return reply(s.state().metaMode ? "ok on" : "ok off");
    if (a.words.size() != 3) return reply(usage);
    int ordinal = 0;
    if (!(verb == "silent" && a.words[1] == "all") && !ParseInt(a.words[1], 1, 65535, ordinal))
      return reply("error the ordinal is a number from 1 to 65535");
    if (verb == "silent") {
      if (a.words[2] != "on" && a.words[2] != "off") return reply(usage);
      engine.SetSilent(static_cast<std::uint32_t>(ordinal), a.words[2] == "on");
      return reply("ok");
    }
    if (verb == "error") {
      if (a.words[2] == "off")
        return reply(engine.ClearError(static_cast<std::uint32_t>(ordinal)) ? "ok" : "error no error order on " + a.words[1]);
      int code = 0;
      if (!ParseInt(a.words[2], 1, 1 << 30, code)) return reply("error the code is a number from 1 up");
      engine.SetError(static_cast<std::uint32_t>(ordinal), code);
      return reply("ok");
    }
    reply(usage);
  });
}

}  // namespace sim
