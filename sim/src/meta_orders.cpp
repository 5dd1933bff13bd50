/*
 * Registers the orders that steer and inspect the simulated META target. "meta" changes how the
 * engine and its RF model answer, and "show meta" reports the logged calls, the last test requests
 * and the APT store. The meta handler answers log and mode itself, offers the rest to RfOrder, and
 * takes what is left as a silent or error order. Both handlers look up the engine through the
 * simulator on each call, so they show its current state.
 */
#include "sim/meta_orders.h"

#include <cstdio>
#include <cstdlib>

#include "sim/simulator.h"

namespace sim {

namespace {

constexpr const char* kUsage =
    "error usage: meta silent <ordinal>|all on|off | meta error <ordinal> <code>|off | meta log | meta mode | "
    "meta support <name> on|off | meta flags <w44> <w212> <w220> <w264> <w268> | meta caword <w> | "
    "meta l1 13205|13191 <status>|off | meta routes full|sparse | meta blocks <rat> <route> <slot> <n> | "
    "meta malform <kind>|off";

// A 32-bit word in decimal or 0x hexadecimal.
bool ParseWord(const std::string& text, std::uint32_t& out) {
  // Ten characters are enough for the largest value in either form, 4294967295 or 0xFFFFFFFF, and
  // keep strtoull far from overflow.
  if (text.empty() || text.size() > 10) return false;
  char* end = nullptr;
  const unsigned long long v = std::strtoull(text.c_str(), &end, 0);
  // The end check refuses trailing text such as 12x; out is written only after the checks have
  // passed.
  if (*end != '\0' || v > 0xFFFFFFFFull || text[0] == '-') return false;
  out = static_cast<std::uint32_t>(v);
  return true;
}

// The RF model's settings; empty when the order is not one of them.
std::string RfOrder(MetaRfModel& rf, const std::vector<std::string>& w) {
  const std::string& verb = w[0];
  if (verb == "support" && w.size() == 3 && (w[2] == "on" || w[2] == "off")) {
    // The model stores the names that are not supported, so "off" inserts and "on" erases;
    // repeating either is harmless.
    if (w[2] == "off") rf.unsupported.insert(w[1]);
    else rf.unsupported.erase(w[1]);
    return "ok";
  }
  if (verb == "flags" && w.size() == 6) {
    // All five words are parsed before the flags are replaced, so one bad word leaves the old set
    // whole.
    std::uint32_t v[5];
    for (int i = 0; i < 5; ++i)
      if (!ParseWord(w[1 + i], v[i])) return "error the flags are five 32-bit words";
    rf.flags = MetaFlags{v[0], v[1], v[2], v[3], v[4]};
    return "ok";
  }
  if (verb == "caword" && w.size() == 2) {
    if (!ParseWord(w[1], rf.caWord)) return "error the word is a 32-bit number";
    return "ok";
  }
  if (verb == "l1" && w.size() == 3 && (w[1] == "13205" || w[1] == "13191")) {
    // 13205 sets the receive status and 13191 the send status. "off" empties the optional, which
    // is not the same as a status of 0.
    std::optional<int>& target = w[1] == "13205" ? rf.receiveL1 : rf.sendL1;
    if (w[2] == "off") {
      target.reset();
      return "ok";
    }
    int status = 0;
    if (!ParseInt(w[2], 0, 255, status)) return "error the status is a number from 0 to 255";
    target = status;
    return "ok";
  }
  if (verb == "routes" && w.size() == 2 && (w[1] == "full" || w[1] == "sparse")) {
    rf.SetSparse(w[1] == "sparse");
    return "ok";
  }
  if (verb == "blocks" && w.size() == 5) {
    int rat = 0, route = 0, slot = 0, n = 0;
    if (!ParseInt(w[1], 0, 1, rat) || !ParseInt(w[2], 0, 65535, route) || !ParseInt(w[3], 0, 4, slot) ||
        !ParseInt(w[4], 0, 1000, n))
      return "error usage: meta blocks <rat 0|1> <route> <slot 0-4> <n 0-1000>";
    // The ranges above only bound the numbers; whether the route and slot exist is for the model
    // to say.
    if (!rf.SetBlockCount(static_cast<std::uint32_t>(rat), static_cast<std::uint16_t>(route), slot, n))
      return "error no such route slot";
    return "ok";
  }
  if (verb == "malform" && w.size() == 2) {
    const std::optional<MetaMalform> kind = MetaMalformByName(w[1]);
    if (!kind) return "error the kinds are badbw, badroute, fiveblocks, overflow, hugecounts, fixedcount, nonul, off";
    rf.malform = *kind;
    return "ok";
  }
  // Also reached by a known verb with the wrong number of words, so the caller goes on to its own
  // checks.
  return {};
}

std::string Hex(std::uint32_t v) {
  // Eight digits and the null need nine bytes; 0x1f gives 0000001f.
  char text[16];
  std::snprintf(text, sizeof text, "%08x", v);
  return text;
}

}  // namespace

void RegisterMetaOrders(OrderTable& table, Simulator& s) {
  table.Register("meta", [&s](const OrderArgs& a, const OrderReply& reply) {
    // Needed before words[0] is read here and in RfOrder.
    if (a.words.empty()) return reply(kUsage);
    MetaEngine& engine = s.meta().engine();
    const std::string& verb = a.words[0];
    if (verb == "log" && a.words.size() == 1) {
      std::string line = "ok";
      for (std::uint32_t ordinal : engine.ordinalLog()) line += " " + std::to_string(ordinal);
      return reply(line);
    }
    if (verb == "mode" && a.words.size() == 1) return reply(s.state().metaMode ? "ok on" : "ok off");
    // Any text from RfOrder, an error included, is the final reply; only an empty one lets the
    // order go on to silent and error.
    if (std::string answer = RfOrder(engine.rf(), a.words); !answer.empty()) return reply(answer);
    if (a.words.size() != 3) return reply(kUsage);
    int ordinal = 0;
    // "silent all" skips the parsing and leaves ordinal at 0, which SetSilent takes as all calls.
    // A typed 0 is refused, and so is "error all", since an error code belongs to one ordinal.
    if (!(verb == "silent" && a.words[1] == "all") && !ParseInt(a.words[1], 1, 65535, ordinal))
      return reply("error the ordinal is a number from 1 to 65535");
    if (verb == "silent") {
      if (a.words[2] != "on" && a.words[2] != "off") return reply(kUsage);
      engine.SetSilent(static_cast<std::uint32_t>(ordinal), a.words[2] == "on");
      return reply("ok");
    }
    if (verb == "error") {
      if (a.words[2] == "off")
        return reply(engine.ClearError(static_cast<std::uint32_t>(ordinal)) ? "ok" : "error no error order on " + a.words[1]);
      int code = 0;
      // The code starts at 1 because Answer treats status 0 as success.
      if (!ParseInt(a.words[2], 1, 1 << 30, code)) return reply("error the code is a number from 1 up");
      engine.SetError(static_cast<std::uint32_t>(ordinal), code);
      return reply("ok");
    }
    reply(kUsage);
  });

  // show meta: the call log (each call with its key arguments, "; " between
  // them), the two test records decoded and the APT store's checksums.
  // show meta apt <rat> <route> <slot>: the targets of that slot's first block.
  table.Register("show", [&s](const OrderArgs& a, const OrderReply& reply) {
    const char* usage = "error usage: show meta | show meta apt <rat> <route> <slot>";
    if (a.words.empty() || a.words[0] != "meta") return reply(usage);
    MetaEngine& engine = s.meta().engine();
    const MetaRfModel& rf = engine.rf();
    // The five-word form is handled first; after it, only the plain "show meta" is left.
    if (a.words.size() == 5 && a.words[1] == "apt") {
      int rat = 0, route = 0, slot = 0;
      if (!ParseInt(a.words[2], 0, 1, rat) || !ParseInt(a.words[3], 0, 65535, route) || !ParseInt(a.words[4], 0, 4, slot))
        return reply(usage);
      const auto targets =
          rf.SlotTargets(static_cast<std::uint32_t>(rat), static_cast<std::uint16_t>(route), slot);
      // An empty result means the slot was not found, so the optional is tested before it is read.
      return reply(targets ? "ok " + *targets : "error no such route slot");
    }
    if (a.words.size() != 1) return reply(usage);
    std::string line = "ok calls:";
    // Puts a space before the first call and "; " before the later ones; with no calls the line
    // goes straight on to the test records.
    bool first = true;
    for (const std::string& call : engine.callLog()) {
      line += (first ? " " : "; ") + call;
      first = false;
    }
    line += " | " + rf.DescribePushTx() + " | " + rf.DescribeContinuousRx();
    line += " | apt lte=" + Hex(rf.StoreChecksum(0)) + " nr=" + Hex(rf.StoreChecksum(1));
    reply(line);
  });
}

}  // namespace sim
