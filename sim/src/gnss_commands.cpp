/*
 * Answers the AT+GTGPS commands and AT+GTAGPSSERV from the module's GNSS state. Where a handler
 * has a query form it is tried first; otherwise the argument text is split, its count and ranges
 * are checked, and the state is written only after the checks have passed, so a refused command
 * changes nothing. The start mode and the power command work together, since GnssState::PowerOn
 * uses the mode to time the first fix.
 */
#include "sim/gnss_commands.h"

#include <string>
#include <vector>

namespace sim {

namespace {

// "=a,b,..." split at commas outside double quotes; false without the '='.
bool Arguments(std::string_view args, std::vector<std::string>& out) {
  if (args.empty() || args[0] != '=') return false;
  // The quotes stay in the pieces for Unquote to check and strip: =1,"a,b" gives 1 and "a,b". A
  // bare "=" gives one empty piece, and an unclosed quote makes the result false although out is
  // already filled.
  std::string current;
  bool quoted = false;
  for (char c : args.substr(1)) {
    if (c == '"') quoted = !quoted;
    if (c == ',' && !quoted) {
      out.push_back(current);
      current.clear();
    } else {
      current += c;
    }
  }
  out.push_back(current);
  return !quoted;
}

bool ReadInt(const std::string& text, int min, int max, int& out) {
  // Six digits at most keep v at or below 999999, so the sum cannot overflow before the range
  // check. Signs and spaces are refused, and out keeps its value on failure.
  if (text.empty() || text.size() > 6) return false;
  int v = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    v = v * 10 + (c - '0');
  }
  if (v < min || v > max) return false;
  out = v;
  return true;
}

bool Unquote(const std::string& text, std::string& out) {
  // The size check stops a lone quote from counting as both the opening and the closing one.
  if (text.size() < 2 || text.front() != '"' || text.back() != '"') return false;
  out = text.substr(1, text.size() - 2);
  return true;
}

bool IsBase64(const std::string& text) {
  if (text.empty() || text.size() % 4 != 0) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    const bool alnum = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
    if (alnum || c == '+' || c == '/') continue;
    // Padding passes in the last two places only, index 6 or 7 of eight characters.
    if (c == '=' && i + 2 >= text.size()) continue;
    return false;
  }
  return true;
}

AtResult Bad() { return AtResult::CmeError(kCmeIncorrectParameters); }

}  // namespace

void RegisterGnssCommands(CommandTable& table) {
  table.Register("AT+GTGPSPOWER", [](AtContext& ctx, std::string_view args) {
    if (args == "?") return AtResult::Ok({std::string("+GTGPSPOWER: ") + (ctx.module.gnssPower ? "1" : "0")});
    if (args == "=?") return AtResult::Ok({"+GTGPSPOWER: (0,1)"});
    if (args == "=0" || args == "=1") {
      const bool on = args == "=1";
      // Only the step from off to on starts the clock; a repeated =1 leaves the running time to
      // fix alone.
      if (on && !ctx.module.gnssPower) ctx.module.gnss.PowerOn(GnssState::Clock::now());
      ctx.module.gnssPower = on;
      return AtResult::Ok();
    }
    return Bad();
  });

  table.Register("AT+GTGPSCFG", [](AtContext& ctx, std::string_view args) {
    GnssState& g = ctx.module.gnss;
    if (args == "?")
      return AtResult::Ok({"+GTGPSCFG: 0," + std::to_string(g.suplVersion),
                           "+GTGPSCFG: 2," + std::to_string(g.satelliteSystems),
                           "+GTGPSCFG: 3," + std::to_string(g.suplSecurity)});
    std::vector<std::string> a;
    int item = 0, value = 0;
    // Item 1 passes this range but has no case below, so the switch refuses it.
    if (!Arguments(args, a) || a.size() != 2 || !ReadInt(a[0], 0, 3, item)) return Bad();
    switch (item) {
      case 0:
        if (!ReadInt(a[1], 0, 1, value)) return Bad();
        g.suplVersion = value;
        return AtResult::Ok();
      case 2:
        if (!ReadInt(a[1], 0, 15, value)) return Bad();
        g.satelliteSystems = value;
        return AtResult::Ok();
      case 3:
        if (!ReadInt(a[1], 0, 1, value)) return Bad();
        g.suplSecurity = value;
        return AtResult::Ok();
      default:
        return Bad();
    }
  });

  table.Register("AT+GTGPSEPO", [](AtContext& ctx, std::string_view args) {
    GnssState& g = ctx.module.gnss;
    if (args == "?") return AtResult::Ok({"+GTGPSEPO: " + std::to_string(g.positioningMode)});
    std::vector<std::string> a;
    int value = 0;
    if (!Arguments(args, a) || a.size() != 1 || !ReadInt(a[0], 0, 2, value)) return Bad();
    g.positioningMode = value;
    return AtResult::Ok();
  });

  table.Register("AT+GTAGPSSERV", [](AtContext& ctx, std::string_view args) {
    GnssState& g = ctx.module.gnss;
    if (args == "?") return AtResult::Ok({"+GTAGPSSERV: \"" + g.suplServer + "\"," + g.suplPort});
    std::vector<std::string> a;
    std::string server;
    int port = 0;
    if (!Arguments(args, a) || a.size() != 2 || !Unquote(a[0], server) || server.empty() ||
        !ReadInt(a[1], 1, 65535, port))
      return Bad();
    g.suplServer = server;
    // Written back from the number, so 0080 is stored as 80.
    g.suplPort = std::to_string(port);
    return AtResult::Ok();
  });

  table.Register("AT+GTGPSDELAID", [](AtContext& ctx, std::string_view args) {
    std::vector<std::string> a;
    int mode = 0;
    if (!Arguments(args, a) || a.size() != 1 || !ReadInt(a[0], 0, 2, mode)) return Bad();
    // Counts for one start: PowerOn reads it and then sets the mode to hot.
    ctx.module.gnss.nextStart = mode;
    return AtResult::Ok();
  });

  table.Register("AT+GTGPSCERT", [](AtContext& ctx, std::string_view args) {
    GnssState& g = ctx.module.gnss;
    if (args == "?") {
      std::vector<std::string> lines;
      // Places count from 1 in commands and from 0 in the array; with none filled the answer has
      // no lines.
      for (int i = 0; i < GnssState::kCertificatePlaces; ++i)
        if (!g.certificates[static_cast<std::size_t>(i)].empty()) lines.push_back("+GTGPSCERT: " + std::to_string(i + 1));
      return AtResult::Ok(std::move(lines));
    }
    std::vector<std::string> a;
    int op = 0, place = 0;
    if (!Arguments(args, a) || a.empty() || !ReadInt(a[0], 0, 1, op)) return Bad();
    if (a.size() < 2 || !ReadInt(a[1], 1, GnssState::kCertificatePlaces, place)) return Bad();
    std::string& slot = g.certificates[static_cast<std::size_t>(place - 1)];
    if (op == 0) {
      // Deleting needs an occupied place and no further arguments.
      if (a.size() != 2 || slot.empty()) return Bad();
      slot.clear();
      return AtResult::Ok();
    }
    int length = 0;
    std::string body;
    // The stated length must match the body without its quotes: =1,2,4,"QUJD" passes and fills
    // index 1, replacing what was there.
    if (a.size() != 4 || !ReadInt(a[2], 1, GnssState::kMaxCertificateBytes, length) || !Unquote(a[3], body) ||
        static_cast<int>(body.size()) != length || !IsBase64(body))
      return Bad();
    slot = body;
    return AtResult::Ok();
  });
}

}  // namespace sim
