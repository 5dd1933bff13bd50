#include "sim/orders.h"

#include "sim/simulator.h"
#include "sim/state_settings.h"

namespace sim {

namespace {

constexpr int kMaxDelayMs = 60000;
constexpr int kMaxChunks = 256;

std::string Verdict(const std::string& error) { return error.empty() ? "ok" : "error " + error; }

// Runs fn on the port named by the first word, after checking the count of
// words the order takes.
template <typename Fn>
void WithPort(Simulator& s, const OrderArgs& a, std::size_t words, const char* usage, const OrderReply& reply, Fn fn) {
  if (a.words.size() != words) return reply(std::string("error usage: ") + usage);
  SimPort* port = s.FindPort(a.words[0]);
  if (!port) return reply("error unknown port " + a.words[0]);
  reply(Verdict(fn(*port)));
}

}  // namespace

void RegisterOrders(OrderTable& table, Simulator& s) {
  table.Register("delay", [&s](const OrderArgs& a, const OrderReply& reply) {
    WithPort(s, a, 2, "delay <port> <ms>", reply, [&](SimPort& p) -> std::string {
      int ms = 0;
      if (!ParseInt(a.words[1], 0, kMaxDelayMs, ms)) return "delay takes 0 to " + std::to_string(kMaxDelayMs) + " ms";
      p.faults().delayMs = ms;
      return {};
    });
  });
  table.Register("chunks", [&s](const OrderArgs& a, const OrderReply& reply) {
    WithPort(s, a, 2, "chunks <port> <n>", reply, [&](SimPort& p) -> std::string {
      int n = 0;
      if (!ParseInt(a.words[1], 1, kMaxChunks, n)) return "chunks takes 1 to " + std::to_string(kMaxChunks);
      p.faults().chunks = n;
      return {};
    });
  });
  table.Register("silent", [&s](const OrderArgs& a, const OrderReply& reply) {
    WithPort(s, a, 2, "silent <port> on|off", reply, [&](SimPort& p) -> std::string {
      if (a.words[1] != "on" && a.words[1] != "off") return "silent takes on or off";
      p.faults().silent = a.words[1] == "on";
      return {};
    });
  });
  table.Register("drop", [&s](const OrderArgs& a, const OrderReply& reply) {
    if (a.words.size() != 1) return reply("error usage: drop <row>");
    reply(Verdict(s.DropPort(a.words[0])));
  });
  table.Register("restore", [&s](const OrderArgs& a, const OrderReply& reply) {
    if (a.words.size() != 1) return reply("error usage: restore <row>");
    reply(Verdict(s.RestorePort(a.words[0])));
  });
  table.Register("set", [&s](const OrderArgs& a, const OrderReply& reply) {
    // The value is the rest of the line after the key and may hold blanks.
    // The bootstrap host alone may be set empty: the module then has none.
    if (a.words.size() == 1 && a.words[0] == "bootstrap_host") return reply(Verdict(SetStateValue(s.state(), a.words[0], "")));
    if (a.words.size() < 2) return reply("error usage: set <key> <value>");
    const std::string& key = a.words[0];
    std::string_view value = a.rest.substr(key.size());  // rest starts with the key
    while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) value.remove_prefix(1);
    reply(Verdict(SetStateValue(s.state(), key, value)));
  });
  table.Register("reboot", [&s](const OrderArgs& a, const OrderReply& reply) {
    // "reboot hold" leaves the module away until "reboot release".
    if (a.words.size() == 1 && a.words[0] == "hold") return reply(Verdict(s.TakeDownForReboot()));
    if (a.words.size() == 1 && a.words[0] == "release")
      return s.FinishReboot([reply](const std::string& error) { reply(Verdict(error)); });
    if (!a.words.empty()) return reply("error usage: reboot [hold|release]");
    s.Reboot([reply](const std::string& error) { reply(Verdict(error)); });
  });
  table.Register("log", [&s](const OrderArgs& a, const OrderReply& reply) {
    // The commands the port ran, oldest first, each after a tab.
    if (a.words.size() != 1) return reply("error usage: log <port>");
    if (a.words[0] == "flash") {
      // The images the flash port received, oldest first, each after a tab.
      std::string line = "ok";
      for (const std::string& image : s.download().log()) line += "\t" + image;
      return reply(line);
    }
    SimPort* port = s.FindPort(a.words[0]);
    if (!port) return reply("error unknown port " + a.words[0]);
    std::string line = "ok";
    for (const std::string& command : port->commandLog()) line += "\t" + command;
    reply(line);
  });
  table.Register("quit", [&s](const OrderArgs& a, const OrderReply& reply) {
    if (!a.words.empty()) return reply("error usage: quit");
    reply("ok");
    s.Quit();
  });
}

}  // namespace sim
