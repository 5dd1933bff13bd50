// The orders of rsp-sim's control socket.
#include "rsp/rsp_model.h"

#include <cctype>
#include <sstream>

#include "euicc/euicc.h"

namespace sim::rsp {

namespace {

// Splits at any white space, so no value can hold a space: "name=Test Plan" becomes two words, and
// ProfileOrder refuses the second for lacking "=".
std::vector<std::string> Words(const std::string& s) {
  std::vector<std::string> out;
  std::istringstream in(s);
  for (std::string w; in >> w;) out.push_back(w);
  return out;
}

// Both bounds are inclusive. The cast matters because isdigit is undefined for negative char
// values.
bool Digits(const std::string& s, std::size_t min, std::size_t max) {
  if (s.size() < min || s.size() > max) return false;
  for (char c : s)
    if (!std::isdigit(static_cast<unsigned char>(c))) return false;
  return true;
}

// Nine digits at most keep std::stoi from overflowing, and a sign is refused. out is already
// written when the range check fails, so callers must discard it on false.
bool Number(const std::string& s, int min, int max, int& out) {
  if (!Digits(s, 1, 9)) return false;
  out = std::stoi(s);
  return out >= min && out <= max;
}

// Bytes from 0x80 up pass, so UTF-8 text is accepted.
bool Printable(const std::string& s) {
  for (char c : s)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) return false;
  return true;
}

const char* kFunctions[] = {"initiateAuthentication", "authenticateClient", "getBoundProfilePackage",
                            "handleNotification", "cancelSession"};

// Takes the plain name or one with a single server prefix: "smds.cancelSession" is checked as
// "cancelSession". Both prefixes have five characters.
bool KnownFunction(const std::string& f) {
  std::string name = f;
  if (name.rfind("smdp.", 0) == 0 || name.rfind("smds.", 0) == 0) name = name.substr(5);
  for (const char* k : kFunctions)
    if (name == k) return true;
  return false;
}

}  // namespace

// Takes no lock, so the caller must hold mu. When the log is full the oldest lines go first.
void Model::Log(std::string line) {
  log.push_back(std::move(line));
  while (log.size() > kMaxLog) log.pop_front();
}

// A fault for one server wins over one for both. With "fail cancelSession http 500" and "fail
// smdp.cancelSession close", the SM-DP+ closes and the SM-DS answers 500.
std::optional<Fault> Model::FaultFor(Server server, const std::string& function) const {
  const std::string prefixed = (server == Server::kSmdp ? "smdp." : "smds.") + function;
  if (auto it = faults.find(prefixed); it != faults.end()) return it->second;
  if (auto it = faults.find(function); it != faults.end()) return it->second;
  return std::nullopt;
}

// Runs under the lock taken in Order. The profile is built in a local and stored only after the
// last check, so a refused order leaves the table as it was.
std::string Model::ProfileOrder(const std::vector<std::string>& w) {
  if (w.size() == 2 && w[1] == "clear") {
    profiles.clear();
    return "ok";
  }
  if (w.size() < 3 || w[1] != "add") return "error usage: profile add <matchingId> iccid=<digits> name=<text> ... | profile clear";
  if (profiles.size() >= kMaxProfiles) return "error too many profiles";
  Profile p;
  p.matchingId = w[2];
  // An order word cannot be empty, so "-" stands for an empty matching ID.
  if (p.matchingId == "-") p.matchingId.clear();
  for (std::size_t i = 3; i < w.size(); ++i) {
    // Split at the first "=", so a value may contain more of them: "name=a=b" gives the name
    // "a=b".
    const auto eq = w[i].find('=');
    if (eq == std::string::npos) return "error expected key=value: " + w[i];
    const std::string key = w[i].substr(0, eq), value = w[i].substr(eq + 1);
    if (key == "iccid") {
      if (!Digits(value, 18, 20)) return "error an ICCID has 18 to 20 digits";
      p.iccid = value;
    } else if (key == "name") {
      p.name = value;
    } else if (key == "spn") {
      p.spn = value;
    } else if (key == "class") {
      if (!Number(value, 0, 2, p.profileClass)) return "error class is 0, 1 or 2";
    } else if (key == "cc") {
      p.confirmationCode = value;
    } else if (key == "ppr") {
      if (!FromHex(value, p.policyRules) || p.policyRules.size() > 8) return "error ppr is hex";
    } else if (key == "owner") {
      // "26201,0A,0B" gives the owner 26201 with GID1 0A and GID2 0B. The hex is decoded into
      // scratch only to check it; the GIDs are kept as text.
      std::vector<std::string> parts;
      std::stringstream in(value);
      for (std::string part; std::getline(in, part, ',');) parts.push_back(part);
      Bytes scratch;
      if (parts.empty() || !Digits(parts[0], 5, 6)) return "error owner is <MCC/MNC>[,<GID1>[,<GID2>]]";
      if ((parts.size() > 1 && !FromHex(parts[1], scratch)) || (parts.size() > 2 && !FromHex(parts[2], scratch)))
        return "error GIDs are hex";
      p.ownerMccMnc = parts[0];
      if (parts.size() > 1) p.ownerGid1 = parts[1];
      if (parts.size() > 2) p.ownerGid2 = parts[2];
    } else if (key == "eid") {
      if (!Digits(value, 32, 32)) return "error an EID has 32 digits";
      p.eid = value;
    } else if (key == "size") {
      if (!Number(value, 1, kMaxSizeKiB, p.sizeKiB)) return "error size is 1 to 4096 KiB";
    } else {
      return "error unknown key " + key;
    }
  }
  if (p.iccid.empty() || p.name.empty()) return "error iccid= and name= are needed";
  if (!Printable(p.name) || !Printable(p.spn) || !Printable(p.matchingId)) return "error control characters";
  // The matching ID is the key, so adding the same ID again replaces the earlier profile.
  profiles[p.matchingId] = p;
  return "ok";
}

// Each kind is matched together with its exact word count, so a missing or extra word ends in
// "error unknown fault" and changes nothing.
std::string Model::FailOrder(const std::vector<std::string>& w) {
  if (w.size() < 3 || !KnownFunction(w[1])) return "error usage: fail <function> http <code>|nobody|garbage|exec <subject> <reason>|tid|noheader|delay <ms>|close|off";
  Fault f;
  const std::string& kind = w[2];
  if (kind == "off" && w.size() == 3) {
    // Removes only the key as typed. After "fail smdp.cancelSession off", a fault set for plain
    // "cancelSession" still applies to the SM-DP+.
    faults.erase(w[1]);
    return "ok";
  } else if (kind == "http" && w.size() == 4) {
    if (!Number(w[3], 100, 599, f.httpCode)) return "error an HTTP status is 100 to 599";
    f.kind = Fault::Kind::kHttp;
  } else if (kind == "nobody" && w.size() == 3) {
    f.kind = Fault::Kind::kNoBody;
  } else if (kind == "garbage" && w.size() == 3) {
    f.kind = Fault::Kind::kGarbage;
  } else if (kind == "exec" && w.size() == 5) {
    f.kind = Fault::Kind::kExec;
    f.subject = w[3];
    f.reason = w[4];
  } else if (kind == "tid" && w.size() == 3) {
    f.kind = Fault::Kind::kTid;
  } else if (kind == "noheader" && w.size() == 3) {
    f.kind = Fault::Kind::kNoHeader;
  } else if (kind == "delay" && w.size() == 4) {
    if (!Number(w[3], 0, kMaxDelayMs, f.delayMs)) return "error a delay is 0 to 60000 ms";
    f.kind = Fault::Kind::kDelay;
  } else if (kind == "close" && w.size() == 3) {
    f.kind = Fault::Kind::kClose;
  } else {
    return "error unknown fault";
  }
  // There is one fault for each key; a new one replaces the old.
  faults[w[1]] = f;
  return "ok";
}

// Holds mu for the whole order, so the helpers take no lock and requests that lock mu never see
// half of a change. The reply begins with "ok" or "error".
std::string Model::Order(const std::string& line) {
  const auto w = Words(line);
  std::lock_guard lock(mu);
  if (w.empty()) return "error empty order";
  const std::string& verb = w[0];
  if (verb == "profile") return ProfileOrder(w);
  if (verb == "fail") return FailOrder(w);
  if (verb == "event") {
    if (w.size() == 2 && w[1] == "clear") {
      events.clear();
      return "ok";
    }
    if (w.size() < 4 || w.size() > 5 || w[1] != "add") return "error usage: event add <eventId> <address> [eid=<EID>] | event clear";
    if (events.size() >= kMaxEvents) return "error too many events";
    // The EID stays empty when the order names none.
    Event e{w[2], w[3], {}};
    if (w.size() == 5) {
      if (w[4].rfind("eid=", 0) != 0 || !Digits(w[4].substr(4), 32, 32)) return "error eid=<32 digits>";
      e.eid = w[4].substr(4);
    }
    events.push_back(e);
    return "ok";
  }
  if (verb == "sign" && w.size() >= 2 && w[1] == "address") {
    // Without an address the word clears the override.
    certs.signAddress = w.size() > 2 ? w[2] : "";
    return "ok";
  }
  if (verb == "cert" && w.size() >= 3 && w[1] == "auth") {
    if (w[2] == "untrusted" && w.size() == 3) {
      // This flag and the OID below are independent and can both be in force; "good" resets the
      // two together.
      certs.untrustedAuth = true;
    } else if (w[2] == "oid" && w.size() == 4) {
      certs.authOid = w[3];
    } else if (w[2] == "good" && w.size() == 3) {
      certs.untrustedAuth = false;
      certs.authOid.clear();
    } else {
      return "error usage: cert auth untrusted|oid <oid>|good";
    }
    return "ok";
  }
  // With a wrong word count this verb, like "tls" and "log", falls through to the unknown order
  // reply at the end.
  if (verb == "ci" && w.size() == 2) {
    if (w[1] != "unknown" && w[1] != "known") return "error usage: ci unknown|known";
    certs.ciUnknown = w[1] == "unknown";
    return "ok";
  }
  if (verb == "tls" && w.size() == 2) {
    // ChooseCertificate in main.cpp reads this at each handshake, so open connections keep their
    // certificate.
    if (w[1] == "good") certs.tls = CertChoice::Tls::kGood;
    else if (w[1] == "untrusted") certs.tls = CertChoice::Tls::kUntrusted;
    else if (w[1] == "wronghost") certs.tls = CertChoice::Tls::kWrongHost;
    else return "error usage: tls good|untrusted|wronghost";
    return "ok";
  }
  if (verb == "log" && w.size() == 1) {
    std::string out = "ok";
    // The reply must stay on one line, so the entries are joined by tabs; an empty log gives just
    // "ok".
    for (const auto& l : log) out += "\t" + l;
    return out;
  }
  if (verb == "log" && w.size() == 2 && w[1] == "clear") {
    log.clear();
    return "ok";
  }
  // main fills in both addresses before it starts the control socket, so the ports are already the
  // bound ones.
  if (verb == "address" && w.size() == 1) return "ok smdp " + smdpAddress + " smds " + smdsAddress;
  return "error unknown order " + verb;
}

}  // namespace sim::rsp
