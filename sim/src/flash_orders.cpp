/*
 * Registers the "download" and "flash" orders, which both act on s.download(). The first enters or
 * leaves the mode, the second sets its rate, a failure after a number of bytes, and whether it
 * stays. Each path replies once, with "ok" or a text that starts with "error". The handlers hold
 * the simulator by reference, so it must outlive the table.
 */
#include "sim/flash_orders.h"

#include <charconv>

#include "sim/simulator.h"

namespace sim {

void RegisterFlashOrders(OrderTable& table, Simulator& s) {
  table.Register("download", [&s](const OrderArgs& a, const OrderReply& reply) {
    if (a.words.size() != 1 || (a.words[0] != "on" && a.words[0] != "off")) return reply("error usage: download on|off");
    // Both calls return the reason for a refusal, and an empty text on success.
    const std::string why = a.words[0] == "on" ? s.download().Enter(std::chrono::seconds(0)) : s.download().Leave();
    reply(why.empty() ? "ok" : "error " + why);
  });
  table.Register("flash", [&s](const OrderArgs& a, const OrderReply& reply) {
    const char* usage = "error usage: flash rate <KiB/s>|off | flash fail <bytes> drop|nak|mute | flash stay on|off";
    if (a.words.size() == 2 && a.words[0] == "rate") {
      int rate = 0;
      // "off" skips the parsing and leaves rate at 0, a value no number can give because the range
      // starts at 1.
      if (a.words[1] != "off" && !ParseInt(a.words[1], 1, 1 << 20, rate))
        return reply("error rate takes 1 to 1048576 KiB/s or off");
      s.download().SetRate(rate);
      return reply("ok");
    }
    if (a.words.size() == 3 && a.words[0] == "fail") {
      std::uint64_t bytes = 0;
      const std::string& w = a.words[1];
      const auto [p, ec] = std::from_chars(w.data(), w.data() + w.size(), bytes);
      // from_chars stops without an error at the first character that is not a digit, so "12k"
      // would pass as 12; comparing the end pointer refuses it.
      if (ec != std::errc() || p != w.data() + w.size()) return reply("error fail takes a byte count");
      const std::string& kind = a.words[2];
      if (kind == "drop") s.download().SetFail(bytes, DownloadMode::FailKind::kDrop);
      else if (kind == "nak") s.download().SetFail(bytes, DownloadMode::FailKind::kNak);
      else if (kind == "mute") s.download().SetFail(bytes, DownloadMode::FailKind::kMute);
      else return reply(usage);
      return reply("ok");
    }
    if (a.words.size() == 2 && a.words[0] == "stay" && (a.words[1] == "on" || a.words[1] == "off")) {
      s.download().SetStay(a.words[1] == "on");
      return reply("ok");
    }
    // Reached by any word count or keyword not matched above.
    reply(usage);
  });
}

}  // namespace sim
