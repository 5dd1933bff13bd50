/*
 * Handles the euicc orders that act on card.rsp(): server addresses, the rat and pir settings, and
 * the notification list. EuiccRspOrder has three outcomes: nullopt when the words are not one of
 * its orders, an empty string when the order was carried out, and otherwise an error text. Listing
 * notifications is the one order that also writes the answer.
 */
#include "sim/euicc_rsp_orders.h"

#include "sim/order_table.h"

namespace sim {

namespace {

// Takes 0x21 to 0x7E, so a space is refused. The casts compare bytes as 0 to 255 whether or not
// char is signed.
bool PlainAddress(const std::string& s) {
  if (s.empty() || s.size() > EuiccRsp::kMaxAddress) return false;
  for (char c : s)
    if (static_cast<unsigned char>(c) < 0x21 || static_cast<unsigned char>(c) > 0x7E) return false;
  return true;
}

std::string OperationName(std::uint16_t op) {
  switch (op) {
    case EuiccRsp::kInstall: return "install";
    case EuiccRsp::kEnable: return "enable";
    case EuiccRsp::kDisable: return "disable";
    case EuiccRsp::kDelete: return "delete";
    default: return "other";
  }
}

// Without further words this lists what the card holds. With "add" it fills a notification from
// the key=value words and hands it over after the last one, so a bad word adds nothing.
std::string NotificationOrder(Euicc& card, const std::vector<std::string>& w, std::string& answer) {
  if (w.size() == 1) {
    answer = "ok";
    for (const auto& n : card.rsp().notifications())
      answer += "\t" + std::to_string(n.sequence) + " " + OperationName(n.operation) + " " + n.address;
    return {};
  }
  // w[1] exists here: the caller returns on an empty list, and a single word was dealt with above.
  if (w[1] != "add") return "usage: euicc notification add seq=<n> op=install|enable|disable|delete address=<text> [iccid=<20>]";
  EuiccRsp::Notification n;
  bool seq = false;
  for (std::size_t i = 2; i < w.size(); ++i) {
    const auto eq = w[i].find('=');
    if (eq == std::string::npos) return "expected key=value: " + w[i];
    // The split is at the first "=", so a value may hold more of them: "address=a=b" gives "a=b".
    const std::string key = w[i].substr(0, eq), value = w[i].substr(eq + 1);
    int number = 0;
    if (key == "seq") {
      if (!ParseInt(value, 0, 0x7FFFFFFF, number)) return "seq is 0 to 2147483647";
      n.sequence = number;
      // A flag is needed because 0 is a valid sequence number and cannot stand for a missing one.
      seq = true;
    } else if (key == "op") {
      if (value == "install") n.operation = EuiccRsp::kInstall;
      else if (value == "enable") n.operation = EuiccRsp::kEnable;
      else if (value == "disable") n.operation = EuiccRsp::kDisable;
      else if (value == "delete") n.operation = EuiccRsp::kDelete;
      else return "op is install, enable, disable or delete";
    } else if (key == "address") {
      if (value.size() > EuiccRsp::kMaxAddress) return "an address is 255 characters at most";
      n.address = value;
    } else if (key == "iccid") {
      if (!IccidToBcd(value, n.iccid)) return "an ICCID is 20 characters of digits and F";
    } else {
      return "unknown key " + key;
    }
  }
  // Only seq is required; a key left out keeps the value that a new Notification starts with.
  if (!seq) return "seq= is needed";
  if (!card.rsp().AddNotification(n)) return "the card holds " + std::to_string(EuiccRsp::kMaxNotifications) + " notifications at most";
  return {};
}

}  // namespace

std::optional<std::string> EuiccRspOrder(Euicc& card, const std::vector<std::string>& w, std::string& answer) {
  if (w.empty()) return std::nullopt;
  const std::string& verb = w[0];
  if ((verb == "smdp" || verb == "smds") && w.size() == 2) {
    std::optional<std::string> address;
    // "none" would pass as an address, so it is tested first; it leaves the optional empty.
    if (w[1] != "none") {
      if (!PlainAddress(w[1])) return std::string("an address is 1 to 255 printable characters, or none");
      address = w[1];
    }
    if (verb == "smdp") card.rsp().SetDefaultDp(address);
    else card.rsp().SetRootDs(address);
    // This has to be an empty string and not {}, which would make a nullopt and have the caller
    // report the order as unknown.
    return std::string();
  }
  if (verb == "rat" && w.size() == 2) {
    if (!card.rsp().SetRat(w[1])) return std::string("usage: euicc rat open|empty|<hex>");
    return std::string();
  }
  if (verb == "pir" && w.size() == 3) {
    if (w[1] == "error") {
      if (!card.rsp().SetPirError(w[2] == "off" ? "" : w[2]))
        return std::string("usage: euicc pir error bf23|a0|a1|a2|88:<n>|86:<n>|off");
      return std::string();
    }
    if (w[1] == "early") {
      int n = 0;
      // Counts start at 1, which leaves 0 free to mean off.
      if (w[2] == "off") n = 0;
      else if (!ParseInt(w[2], 1, 100000, n)) return std::string("usage: euicc pir early <n>|off");
      card.rsp().SetPirEarly(n);
      return std::string();
    }
  }
  if (verb == "notification") return NotificationOrder(card, w, answer);
  // A pir order with a second word other than error or early ends here as well.
  return std::nullopt;
}

}  // namespace sim
