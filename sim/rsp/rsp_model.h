// The state of the simulated SM-DP+ and SM-DS: the profiles waiting for
// download, the SM-DS events, the sessions in progress, the faults ordered,
// and the log of the requests. Shared by the HTTPS worker threads and the
// control socket: every member is reached under the one lock.
#pragma once

#include <cstdint>
#include <deque>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "pki/pki.h"

namespace sim::rsp {

using Bytes = pki::Bytes;

enum class Server { kSmdp, kSmds };

struct Profile {
  std::string matchingId;
  std::string iccid;
  std::string name;
  std::string spn;
  int profileClass = 2;  // operational
  std::string confirmationCode;  // empty: none required
  Bytes policyRules;             // the 99 value; empty: none
  std::string ownerMccMnc;       // "310410"; empty: no owner
  std::string ownerGid1, ownerGid2;  // hex
  std::string eid;               // empty: any eUICC
  int sizeKiB = 4;               // profile elements
};

struct Event {
  std::string eventId;
  std::string address;
  std::string eid;  // empty: any eUICC
};

struct Fault {
  enum class Kind { kHttp, kNoBody, kGarbage, kExec, kTid, kNoHeader, kDelay, kClose };
  Kind kind = Kind::kHttp;
  int httpCode = 0;
  std::string subject, reason;
  int delayMs = 0;
};

struct Session {
  Server server = Server::kSmdp;
  Bytes transactionId;  // 16 bytes
  Bytes euiccChallenge, serverChallenge;
  std::string eid;
  Bytes euiccCert, eumCert;
  Bytes euiccSignature1;  // the whole 5F37 element
  Bytes smdpSignature2;   // the whole 5F37 element
  std::string matchingId;  // of the profile found
  bool ended = false;
};

// The certificate choices the orders make.
struct CertChoice {
  bool untrustedAuth = false;
  std::string authOid;  // non-empty: the activation-code OID check sees this instead
  bool ciUnknown = false;
  enum class Tls { kGood, kUntrusted, kWrongHost } tls = Tls::kGood;
  std::string signAddress;  // non-empty: serverSigned1 names it
};

class Model {
 public:
  static constexpr std::size_t kMaxLog = 2000;
  static constexpr std::size_t kMaxProfiles = 256;
  static constexpr std::size_t kMaxEvents = 256;
  static constexpr std::size_t kMaxSessions = 256;
  static constexpr int kMaxSizeKiB = 4096;
  static constexpr int kMaxDelayMs = 60000;

  explicit Model(std::filesystem::path pki) : pki_(std::move(pki)) {}

  // One order line of the control socket; the reply line.
  std::string Order(const std::string& line);

  std::mutex mu;
  const std::filesystem::path& pki() const { return pki_; }
  std::map<std::string, Profile> profiles;  // by matching ID
  std::vector<Event> events;
  std::map<std::string, Fault> faults;  // by function name, "smdp." / "smds." prefixed or plain
  std::map<std::string, Session> sessions;  // by transaction id in hex
  std::map<std::string, Bytes> euiccCerts;  // EID -> eUICC certificate seen
  CertChoice certs;
  std::deque<std::string> log;
  std::string smdpAddress, smdsAddress;
  std::uint64_t nextTransaction = 1;

  void Log(std::string line);
  // The fault for a function of a server, if any.
  std::optional<Fault> FaultFor(Server server, const std::string& function) const;

 private:
  std::string ProfileOrder(const std::vector<std::string>& w);
  std::string FailOrder(const std::vector<std::string>& w);
  std::filesystem::path pki_;
};

}  // namespace sim::rsp
