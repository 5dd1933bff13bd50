/*
 * Answers AT commands for the eUICC, its profiles and the configuration URL. Small parsers turn
 * the text after the command name into numbers, quoted text or bytes and refuse anything left
 * over; the handlers then work on the card model and the URL state in the module. Commands that
 * talk to the card check their text, ask whether the card is busy and then act, all with one
 * reading of the clock. Changing the URL takes a sequence of commands that share flags in
 * configUrl.
 */
#include "sim/esim_commands.h"

#include <charconv>
#include <cctype>
#include <string>

namespace sim {

namespace {

using Clock = Euicc::Clock;

std::string Quoted(const std::string& s) { return "\"" + s + "\""; }

std::string_view TrimBlanks(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

// A decimal number of at most six digits.
bool Number(std::string_view text, int& out) {
  text = TrimBlanks(text);
  // Six digits fit in an int, so the value cannot overflow. "007" gives 7; "-1" and "+1" are
  // refused, as is text after the digits.
  if (text.empty() || text.size() > 6) return false;
  int v = 0;
  const auto [p, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  if (ec != std::errc() || p != text.data() + text.size() || v < 0) return false;
  out = v;
  return true;
}

// A text between double quotes, and nothing around it but blanks.
bool QuotedText(std::string_view text, std::string_view& out) {
  text = TrimBlanks(text);
  // At least two characters, so one lone quote does not count as both ends. Blanks inside the
  // quotes are kept.
  if (text.size() < 2 || text.front() != '"' || text.back() != '"') return false;
  out = text.substr(1, text.size() - 2);
  return true;
}

// `<n>,"<hex>"` with n the count of hex characters: the bytes, or false.
bool CountedHex(std::string_view text, Bytes& out) {
  const std::size_t comma = text.find(',');
  int n = 0;
  std::string_view hex;
  if (comma == std::string_view::npos || !Number(text.substr(0, comma), n) || !QuotedText(text.substr(comma + 1), hex))
    return false;
  // The count is of hex characters, not bytes: 10,"00A4040000" passes and gives five bytes, while
  // a count of 5 is refused.
  if (static_cast<std::size_t>(n) != hex.size() || hex.empty()) return false;
  return FromHex(hex, out);
}

// The length is counted in hex characters: an answer of 90 00 becomes +CSIM: 4,"9000".
std::string CountedAnswer(const char* prefix, const Bytes& answer) {
  const std::string hex = ToHex(answer);
  return std::string(prefix) + ": " + std::to_string(hex.size()) + "," + Quoted(hex);
}

// Null when no profile is enabled; otherwise it points into the card's profile, so use it at once
// and do not keep it.
const std::string* EnabledIccid(const ModuleState& m) {
  const EuiccProfile* p = m.euicc.EnabledProfile();
  return p ? &p->iccid : nullptr;
}

// "(3,{0x12, 0x34, ...})": the eight bytes of the access code.
bool AccessCodeArgument(std::string_view args, std::array<std::uint8_t, 8>& code) {
  args = TrimBlanks(args);
  // A text of five characters cannot pass both ends, since its fourth would have to be "{" and "}"
  // at once; so size() - 6 below cannot wrap around.
  if (args.size() < 5 || args.substr(0, 4) != "(3,{" || args.substr(args.size() - 2) != "})") return false;
  std::string_view list = args.substr(4, args.size() - 6);
  for (std::size_t i = 0; i < code.size(); ++i) {
    const std::size_t comma = list.find(',');
    std::string_view item = TrimBlanks(list.substr(0, comma));
    // Makes the count exactly eight: a missing comma is right only at the last item. With seven
    // items the seventh lacks its comma too early; with nine the eighth still has one.
    if ((comma == std::string_view::npos) != (i + 1 == code.size())) return false;
    if (item.size() != 4 || item[0] != '0' || (item[1] != 'x' && item[1] != 'X')) return false;
    Bytes b;
    if (!FromHex(item.substr(2), b)) return false;
    // Two hex digits give one byte, so "0x12" stores 0x12. A later bad item leaves earlier bytes
    // written, so code counts only when the result is true.
    code[i] = b[0];
    if (comma != std::string_view::npos) list.remove_prefix(comma + 1);
  }
  return true;
}

void RegisterIdentity(CommandTable& table) {
  table.Register("ATI8", [](AtContext& ctx, std::string_view args) {
    if (!args.empty()) return AtResult::Error();
    return AtResult::Ok({Quoted(ctx.module.firmware)});
  });
  table.Register("AT+EID", [](AtContext& ctx, std::string_view args) {
    if (args != "?") return AtResult::CmeError(kCmeIncorrectParameters);
    return AtResult::Ok({"+EID: " + ctx.module.euicc.eid()});
  });
  table.Register("AT+GTESIMID", [](AtContext& ctx, std::string_view args) {
    if (args != "=1") return AtResult::CmeError(kCmeIncorrectParameters);
    return AtResult::Ok({"+GTESIMID: " + Quoted(ctx.module.euicc.eid())});
  });
  table.Register("AT+ICCID", [](AtContext& ctx, std::string_view args) {
    // Without an enabled profile this command reports a missing SIM, while AT+GTESIMICCID below
    // succeeds with an empty quoted text.
    if (args != "?") return AtResult::CmeError(kCmeIncorrectParameters);
    const std::string* iccid = EnabledIccid(ctx.module);
    if (!iccid) return AtResult::CmeError(kCmeSimNotInserted);
    return AtResult::Ok({"+ICCID: " + *iccid});
  });
  table.Register("AT+GTESIMICCID", [](AtContext& ctx, std::string_view args) {
    if (args != "?") return AtResult::CmeError(kCmeIncorrectParameters);
    const std::string* iccid = EnabledIccid(ctx.module);
    return AtResult::Ok({"+GTESIMICCID: " + Quoted(iccid ? *iccid : std::string())});
  });
}

void RegisterPathAndProfile(CommandTable& table) {
  table.Register("AT+GTDUALSIM", [](AtContext& ctx, std::string_view args) {
    Euicc& card = ctx.module.euicc;
    if (args == "=?") return AtResult::Ok({"+GTDUALSIM: (0,1)"});
    if (args == "?") return AtResult::Ok({"+GTDUALSIM: " + std::to_string(card.dualSim())});
    if (args == "=0" || args == "=1") {
      // The text is known to be "=0" or "=1" here, so the digit gives 0 or 1.
      card.SwitchPath(args[1] - '0', Clock::now());
      return AtResult::Ok();
    }
    return AtResult::CmeError(kCmeIncorrectParameters);
  });
  table.Register("AT+GTPROFILE", [](AtContext& ctx, std::string_view args) {
    Euicc& card = ctx.module.euicc;
    if (args != "=0" && args != "=1") return AtResult::CmeError(kCmeIncorrectParameters);
    const int profileClass = args == "=0" ? kProfileClassOperational : kProfileClassTest;
    // The path is tested first: unless dualSim is 1, the command stops before any profile is
    // enabled.
    if (card.dualSim() != 1 || !card.EnableFirstOfClass(profileClass)) return AtResult::CmeError(kCmeOperationNotAllowed);
    return AtResult::Ok();
  });
}

void RegisterConfigUrl(CommandTable& table) {
  table.Register("AT@SEC:CODE_VERIFY", [](AtContext& ctx, std::string_view args) {
    std::array<std::uint8_t, 8> code{};
    if (!AccessCodeArgument(args, code)) return AtResult::CmeError(kCmeIncorrectParameters);
    if (code != ctx.module.configUrl.accessCode) return AtResult::CmeError(kCmeIncorrectPassword);
    // Opens the write form of the URL command below; its read form needs no code.
    ctx.module.configUrl.unlocked = true;
    return AtResult::Ok();
  });
  table.Register("AT@NVM:CAL_GHT_MQTT.CONFIG_DATA.HOST", [](AtContext& ctx, std::string_view args) {
    ConfigUrlState& cfg = ctx.module.configUrl;
    if (args == "?") return AtResult::Ok({Quoted(cfg.url)});
    std::string_view url;
    // Taken as sent between the quotes, blanks included.
    if (args.empty() || args[0] != '=' || !QuotedText(args.substr(1), url) || url.size() > ConfigUrlState::kMaxUrlLength)
      return AtResult::CmeError(kCmeIncorrectParameters);
    // Tested after the text, so a malformed order gets the parameter error even while the URL is
    // locked.
    if (!cfg.unlocked) return AtResult::CmeError(kCmeOperationNotAllowed);
    cfg.url = std::string(url);
    return AtResult::Ok();
  });
  table.Register("AT@NVM:STORE_NVM_SYNC", [](AtContext& ctx, std::string_view args) {
    if (args != "(cal_ght_mqtt)") return AtResult::CmeError(kCmeIncorrectParameters);
    // A written URL stays in url alone until this command copies it to syncedUrl.
    ctx.module.configUrl.syncedUrl = ctx.module.configUrl.url;
    return AtResult::Ok();
  });
  table.Register("AT+GTCD", [](AtContext& ctx, std::string_view args) {
    if (args != "=1") return AtResult::CmeError(kCmeIncorrectParameters);
    ctx.module.configUrl.rebootArmed = true;
    return AtResult::Ok();
  });
  table.Register("AT+GTTRIGCD", [](AtContext& ctx, std::string_view args) {
    if (!args.empty()) return AtResult::CmeError(kCmeIncorrectParameters);
    // Needs AT+GTCD=1 first. The flag is used up here, so each reboot has to be armed anew.
    if (!ctx.module.configUrl.rebootArmed) return AtResult::CmeError(kCmeOperationNotAllowed);
    ctx.module.configUrl.rebootArmed = false;
    // The callback may be unset; the command then answers OK without a reboot.
    if (ctx.module.requestReboot) ctx.module.requestReboot();
    return AtResult::Ok();
  });
}

void RegisterCardCommands(CommandTable& table) {
  table.Register("AT+CSIM", [](AtContext& ctx, std::string_view args) {
    Bytes apdu;
    if (args.empty() || args[0] != '=' || !CountedHex(args.substr(1), apdu))
      return AtResult::CmeError(kCmeIncorrectParameters);
    // One reading of the clock serves the busy test and the command, so both judge the card at the
    // same moment.
    const auto now = Clock::now();
    if (ctx.module.euicc.Busy(now)) return AtResult::CmeError(kCmeSimBusy);
    return AtResult::Ok({CountedAnswer("+CSIM", ctx.module.euicc.Transmit(apdu, now))});
  });
  table.Register("AT+CCHO", [](AtContext& ctx, std::string_view args) {
    std::string_view aidHex;
    Bytes aid;
    if (args.empty() || args[0] != '=' || !QuotedText(args.substr(1), aidHex) || !FromHex(aidHex, aid))
      return AtResult::CmeError(kCmeIncorrectParameters);
    const auto now = Clock::now();
    if (ctx.module.euicc.Busy(now)) return AtResult::CmeError(kCmeSimBusy);
    const int session = ctx.module.euicc.OpenSession(aid, now);
    if (session < 0) return AtResult::Error();
    // The card model decides the form: session 1 is answered as "+CCHO: 1" or as a bare "1".
    return AtResult::Ok({(ctx.module.euicc.sessionPrefix() ? "+CCHO: " : "") + std::to_string(session)});
  });
  table.Register("AT+CGLA", [](AtContext& ctx, std::string_view args) {
    if (args.empty() || args[0] != '=') return AtResult::CmeError(kCmeIncorrectParameters);
    args.remove_prefix(1);
    const auto now = Clock::now();
    // Three fields: the session, the count and the quoted command. With two,
    // the session is missing.
    const std::size_t comma = args.find(',');
    int session = 0;
    // For 10,"00A4040000" the first field parses as session 10, but the rest has no comma, so the
    // answer is the invalid index error and not the parameter one.
    if (comma == std::string_view::npos || !Number(args.substr(0, comma), session) ||
        args.substr(comma + 1).find(',') == std::string_view::npos)
      return AtResult::CmeError(kCmeInvalidIndex);
    Bytes apdu;
    if (!CountedHex(args.substr(comma + 1), apdu)) return AtResult::CmeError(kCmeIncorrectParameters);
    if (ctx.module.euicc.Busy(now)) return AtResult::CmeError(kCmeSimBusy);
    // The host names a session, while the command travels on the channel behind it. A negative
    // channel means the session cannot be used.
    const int channel = ctx.module.euicc.SessionChannel(session, now);
    if (channel < 0) return AtResult::CmeError(kCmeInvalidIndex);
    return AtResult::Ok({CountedAnswer("+CGLA", ctx.module.euicc.TransmitOnChannel(channel, apdu, now))});
  });
  table.Register("AT+CCHC", [](AtContext& ctx, std::string_view args) {
    int session = 0;
    // Bad text and a session that cannot be closed get the same error here.
    if (args.empty() || args[0] != '=' || !Number(args.substr(1), session)) return AtResult::CmeError(kCmeInvalidIndex);
    const auto now = Clock::now();
    if (ctx.module.euicc.Busy(now)) return AtResult::CmeError(kCmeSimBusy);
    if (!ctx.module.euicc.CloseSession(session, now)) return AtResult::CmeError(kCmeInvalidIndex);
    return AtResult::Ok();
  });
  // The ICCID of the profile in use.
  table.Register("AT+CCID", [](AtContext& ctx, std::string_view args) {
    // Accepts the bare command as well as "?", and quotes the ICCID, which AT+ICCID does not.
    if (args != "?" && !args.empty()) return AtResult::Error();
    const std::string* iccid = EnabledIccid(ctx.module);
    if (!iccid) return AtResult::CmeError(kCmeSimNotInserted);
    return AtResult::Ok({"+CCID: " + Quoted(*iccid)});
  });
}

}  // namespace

void RegisterEsimCommands(CommandTable& table) {
  RegisterIdentity(table);
  RegisterPathAndProfile(table);
  RegisterConfigUrl(table);
  RegisterCardCommands(table);
}

}  // namespace sim
