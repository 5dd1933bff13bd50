/*
 * Turns the words of an "euicc" order into calls on the simulated card and sends one reply line
 * back. The registered handler passes the words to Order, which picks a branch by the first word
 * and returns an error text, with an empty one meaning success. Orders that report something fill
 * a separate answer string. Words that match no branch here go on to EuiccRspOrder. The orders
 * work on the one Euicc in the simulator's state, so what one order sets is there for the next.
 */
#include "sim/euicc_orders.h"

#include "sim/euicc_rsp_orders.h"
#include "sim/simulator.h"

namespace sim {

namespace {

// Upper bounds on what an order may ask for. The 64 is also spelled out in AddOrder's error text,
// so the two have to change together.
constexpr std::size_t kMaxNameBytes = 64;
constexpr int kMaxRefreshMs = 60000;
constexpr int kMaxSessionId = 1000;
constexpr int kMaxIconBytes = 4096;
constexpr int kMaxBrokenChains = 1000;

// Space counts as plain and 0x7F does not. An empty value passes, so Shown gives an empty text for
// it and not "hex:".
bool Printable(const Bytes& b) {
  for (std::uint8_t c : b)
    if (c < 0x20 || c >= 0x7F) return false;
  return true;
}

// A name as the state line shows it: the text when it is plain, else hex.
std::string Shown(const Bytes& b) { return Printable(b) ? std::string(b.begin(), b.end()) : "hex:" + ToHex(b); }

// A word or "hex:<bytes>", at most kMaxNameBytes.
bool NameBytes(std::string_view word, Bytes& out) {
  // substr gives back the whole word when it is shorter than four characters, so short names need
  // no length test first.
  if (word.substr(0, 4) == "hex:") {
    if (!FromHex(word.substr(4), out)) return false;
  } else {
    out.assign(word.begin(), word.end());
  }
  // The limit is on the decoded bytes, so a "hex:" word may carry up to 128 digits.
  return out.size() <= kMaxNameBytes;
}

// Packs one to three bytes into a number, first byte highest: "BF2D" gives 0xBF, then 0xBF << 8 |
// 0x2D = 0xBF2D. On bad input the caller's tag keeps its value.
bool Tag(std::string_view hex, std::uint32_t& tag) {
  Bytes b;
  if (!FromHex(hex, b) || b.empty() || b.size() > 3) return false;
  tag = 0;
  for (std::uint8_t c : b) tag = (tag << 8) | c;
  return true;
}

// Builds the whole profile before the card is touched, so a bad word leaves the card as it was.
// What AddProfile returns becomes the result of the order.
std::string AddOrder(Euicc& card, const std::vector<std::string>& w) {
  const char* usage = "usage: euicc add <iccid> <class> <state> <name> [nickname=] [spn=] [ppr=<hex>] [icon=<n bytes>]";
  if (w.size() < 5) return usage;
  EuiccProfile p;
  Bytes bcd;
  // The conversion serves as a check here. The profile keeps the text form, with "f" raised to "F"
  // so that an ICCID has a single spelling.
  if (!IccidToBcd(w[1], bcd)) return "an ICCID is 20 characters of digits and F";
  p.iccid = w[1];
  for (char& c : p.iccid)
    if (c == 'f') c = 'F';
  p.profileClass = ParseProfileClass(w[2]);
  if (p.profileClass < 0) return "class is test, provisioning or operational";
  // Other byte values are let through on purpose of the range 0 to 255; StateLine prints a state
  // it has no word for as its number.
  if (w[3] == "enabled") p.state = kProfileEnabled;
  else if (w[3] == "disabled") p.state = kProfileDisabled;
  else if (!ParseInt(w[3], 0, 255, p.state)) return "state is enabled, disabled or a byte value";
  if (!NameBytes(w[4], p.name)) return "a name is a word or hex:<bytes>, at most 64 bytes";
  for (std::size_t i = 5; i < w.size(); ++i) {
    const std::size_t eq = w[i].find('=');
    const std::string key = w[i].substr(0, eq);
    // The substr is taken on a view of w[i], not on the string, because a view of a temporary
    // string would dangle after this line.
    const std::string_view value = eq == std::string::npos ? std::string_view() : std::string_view(w[i]).substr(eq + 1);
    if (eq == std::string::npos) return usage;
    bool ok = false;
    if (key == "nickname") ok = NameBytes(value, p.nickname);
    else if (key == "spn") ok = NameBytes(value, p.spn);
    else if (key == "ppr") ok = FromHex(value, p.policyRules) && p.policyRules.size() <= 4;
    else if (key == "icon") {
      int n = 0;
      ok = ParseInt(std::string(value), 1, kMaxIconBytes, n);
      // The order chooses just the size of the icon; its bytes are one repeated filler value.
      if (ok) p.icon.assign(static_cast<std::size_t>(n), 0x5A);
    }
    else return "unknown field " + key;
    if (!ok) return "bad value for " + key;
  }
  return card.AddProfile(std::move(p));
}

// "off" is tested first because it takes one word fewer than the setting form.
std::string SwOrder(Euicc& card, const std::vector<std::string>& w) {
  if (w.size() == 2 && w[1] == "off") {
    card.ClearForcedStatus();
    return {};
  }
  Bytes prefix;
  Bytes sw;
  // The word count is tested first, so w[1] and w[2] are read only when they exist. The two status
  // bytes are joined high byte first: "6A82" becomes 0x6A << 8 | 0x82 = 0x6A82.
  if (w.size() != 3 || !FromHex(w[1], prefix) || prefix.empty() || !FromHex(w[2], sw) || sw.size() != 2)
    return "usage: euicc sw <hex prefix> <sw>|off";
  card.ForceStatus(std::move(prefix), static_cast<std::uint16_t>(sw[0] << 8 | sw[1]));
  return {};
}

// The tag is needed for "off" too, since a forced result is cleared by its tag.
std::string ResultOrder(Euicc& card, const std::vector<std::string>& w) {
  std::uint32_t tag = 0;
  int n = 0;
  if (w.size() != 3 || !Tag(w[1], tag)) return "usage: euicc result <tag> <n>|off";
  if (w[2] == "off") {
    card.ClearForcedResult(tag);
    return {};
  }
  if (!ParseInt(w[2], 0, 255, n)) return "a result is 0 to 255";
  card.ForceResult(tag, n);
  return {};
}

// Tabs separate the fields and spaces the parts within one, as in "channels 1 2" or "sessions
// 5=1". With no profiles there is no profile field, while the other three fields still appear, if
// need be with nothing after the word.
std::string StateLine(Euicc& card) {
  // One time is used for both lists below, so channels and sessions are judged at the same moment.
  const auto now = Euicc::Clock::now();
  std::string line = "ok";
  for (const auto& p : card.profiles()) {
    const std::string state = p.state == kProfileEnabled    ? "enabled"
                              : p.state == kProfileDisabled ? "disabled"
                                                            : std::to_string(p.state);
    line += "\tprofile " + p.iccid + " " + ProfileClassName(p.profileClass) + " " + state + " " + Shown(p.name);
  }
  line += "\tchannels";
  for (int c : card.OpenChannels(now)) line += " " + std::to_string(c);
  line += "\tsessions";
  for (const auto& [session, channel] : card.Sessions(now))
    line += " " + std::to_string(session) + "=" + std::to_string(channel);
  line += "\tdualsim " + std::to_string(card.dualSim());
  return line;
}

std::string LogLine(const Euicc& card) {
  std::string line = "ok";
  for (const auto& e : card.log()) {
    line += "\t" + std::to_string(e.channel) + " " + e.command + " " + e.answer;
    // An entry without a request ends after its answer, so a reader must not count on the last
    // part.
    if (!e.request.empty()) line += " " + e.request;
  }
  return line;
}

// Most branches test the word count along with the verb, so "clear now" matches nothing and ends
// in the general error at the bottom. The verbs add, result and sw are taken with any count, and
// their helpers answer with their own usage text.
std::string Order(Euicc& card, const OrderArgs& a, std::string& answer) {
  const auto& w = a.words;
  if (w.empty()) return "usage: euicc profiles|add|clear|eid|channel|session|mode|result|sw|respond|chain6d00|piece|ccho|refresh|log|state ...";
  const std::string& verb = w[0];
  if (verb == "profiles" && w.size() == 2) {
    if (w[1] == "default") card.SetProfiles(DefaultProfiles());
    else if (w[1] == "ten") card.SetProfiles(TenProfiles());
    else if (w[1] == "none") card.SetProfiles({});
    else return "usage: euicc profiles default|none|ten";
    return {};
  }
  if (verb == "add") return AddOrder(card, w);
  if (verb == "clear" && w.size() == 1) {
    card.SetProfiles({});
    return {};
  }
  if (verb == "eid" && w.size() == 2) {
    Bytes b;
    if (w[1].size() != 32 || w[1].find_first_not_of("0123456789") != std::string::npos) return "an EID is 32 digits";
    card.SetEid(w[1]);
    return {};
  }
  int n = 0;
  if (verb == "channel" && w.size() == 2) {
    // The bound comes from kChannels but the message has 19 written out, so a new kChannels needs
    // a new text.
    if (!ParseInt(w[1], 1, Euicc::kChannels - 1, n)) return "a channel is 1 to 19";
    card.SetNextChannel(n);
    return {};
  }
  if (verb == "session" && w.size() == 2) {
    if (!ParseInt(w[1], 0, kMaxSessionId, n)) return "a session id is 0 to " + std::to_string(kMaxSessionId);
    card.SetFirstSession(n);
    return {};
  }
  if (verb == "mode" && w.size() == 2 && (w[1] == "t0" || w[1] == "direct")) {
    card.SetMode(w[1] == "t0" ? Euicc::Mode::kT0 : Euicc::Mode::kDirect);
    return {};
  }
  if (verb == "result") return ResultOrder(card, w);
  if (verb == "respond" && w.size() == 3) {
    Bytes prefix;
    // The prefix is checked before "off" is looked at, because clearing a response needs a valid
    // prefix as well.
    if (!FromHex(w[1], prefix) || prefix.empty() || prefix.size() > 64) return "usage: euicc respond <tag or request hex> <hex>|off";
    if (w[2] == "off") {
      card.ClearResponse(prefix);
      return {};
    }
    Bytes response;
    if (!FromHex(w[2], response) || response.empty() || response.size() > Euicc::kMaxRequestBytes)
      return "a response is hex bytes, at most " + std::to_string(Euicc::kMaxRequestBytes);
    card.SetResponse(std::move(prefix), std::move(response));
    return {};
  }
  if (verb == "chain6d00" && w.size() == 2) {
    if (!ParseInt(w[1], 0, kMaxBrokenChains, n)) return "a count is 0 to " + std::to_string(kMaxBrokenChains);
    card.SetBrokenChains(n);
    return {};
  }
  if (verb == "piece" && w.size() == 2) {
    if (!ParseInt(w[1], 1, 256, n)) return "a piece is 1 to 256 bytes";
    card.SetPieceSize(static_cast<std::size_t>(n));
    return {};
  }
  if (verb == "ccho" && w.size() == 3 && w[1] == "prefix" && (w[2] == "on" || w[2] == "off")) {
    card.SetSessionPrefix(w[2] == "on");
    return {};
  }
  if (verb == "sw") return SwOrder(card, w);
  if (verb == "refresh" && w.size() == 2) {
    // "off" passes nullopt, which is distinct from 0, a delay of zero milliseconds.
    if (w[1] == "off") {
      card.SetRefreshDelay(std::nullopt);
      return {};
    }
    if (!ParseInt(w[1], 0, kMaxRefreshMs, n)) return "refresh takes 0 to " + std::to_string(kMaxRefreshMs) + " ms or off";
    card.SetRefreshDelay(std::chrono::milliseconds(n));
    return {};
  }
  if (verb == "log" && w.size() == 1) {
    answer = LogLine(card);
    return {};
  }
  if (verb == "state" && w.size() == 1) {
    answer = StateLine(card);
    return {};
  }
  // Comes last, so the verbs above take precedence. A value is the finished result, where an empty
  // string again means success; nullopt means the words were not recognised there either.
  if (auto rspOrder = EuiccRspOrder(card, w, answer)) return *rspOrder;
  return "unknown or malformed euicc order " + verb;
}

}  // namespace

void RegisterEuiccOrders(OrderTable& table, Simulator& s) {
  // The simulator is captured by reference and must outlive the table.
  table.Register("euicc", [&s](const OrderArgs& a, const OrderReply& reply) {
    std::string answer;
    const std::string error = Order(s.state().euicc, a, answer);
    if (!error.empty()) return reply("error " + error);
    // LogLine and StateLine already start with "ok", so the word is added only when no answer was
    // written.
    reply(answer.empty() ? "ok" : answer);
  });
}

}  // namespace sim
