// The simulated eUICC's remote provisioning: its signing key and
// certificates from the test chain, the ES10a addresses, the ES10b session
// (challenge, AuthenticateServer, PrepareDownload, CancelSession), the rules
// authorisation table, the bound profile package arriving segment by
// segment, and the pending notifications. Part of the Euicc, used from the
// simulator's one thread.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "euicc/der.h"
#include "pki/pki.h"

namespace sim {

class Euicc;

class EuiccRsp {
 public:
  static constexpr std::size_t kMaxNotifications = 64;
  static constexpr std::size_t kMaxSessions = 8;
  static constexpr std::size_t kMaxAddress = 255;
  static constexpr std::size_t kMaxPackageBytes = 8 * 1024 * 1024;

  // Notification operations as the card writes their bits.
  enum Operation : std::uint16_t { kInstall = 0x0780, kEnable = 0x0640, kDisable = 0x0520, kDelete = 0x0410 };

  struct Notification {
    std::int64_t sequence = 0;
    std::uint16_t operation = kInstall;
    std::string address;
    Bytes iccid;  // BCD; empty: none
    Bytes pir;    // an install's whole BF37; empty: a signed notification is made when asked
  };

  EuiccRsp();

  // Loads the eUICC's key and certificates and the CI certificate from the
  // chain folder. The EID is then the certificate's.
  bool LoadPki(const std::filesystem::path& folder, std::string& eid, std::string& error);
  bool hasPki() const { return key_ != nullptr; }

  // The ES10a/b requests this part answers; nullopt for a tag it does not
  // take (the caller answers 6A80), an empty optional value never.
  std::optional<Bytes> Run(Euicc& card, std::uint32_t tag, std::span<const std::uint8_t> value);
  static bool Takes(std::uint32_t tag);

  // Whether the STORE DATA request on this channel is a segment of a bound
  // profile package: one beginning BF36, or anything while a package loads.
  bool IsSegment(int channel, std::span<const std::uint8_t> request) const;
  // One segment: the response data (empty for "9000 without data", else a
  // PIR), or nullopt for a segment out of order (6A80; the load ends).
  std::optional<Bytes> LoadSegment(Euicc& card, int channel, std::span<const std::uint8_t> segment);
  // A channel closed or the card restarted: loads there end.
  void EndLoad(int channel) { loads_.erase(channel); }
  void EndAllLoads() { loads_.clear(); }

  // After an ES10c operation that succeeded: its pending notification.
  void ProfileOperation(std::uint16_t operation, const Bytes& iccidBcd);

  // --- Orders --------------------------------------------------------------
  void SetDefaultDp(std::optional<std::string> address) { defaultDp_ = std::move(address); }
  void SetRootDs(std::optional<std::string> address) { rootDs_ = std::move(address); }
  // "open", "empty" or the hex of the rules (the content of A0).
  bool SetRat(const std::string& word);
  // "bf23", "a0", "a1", "a2", "88:<n>", "86:<n>"; empty: none.
  bool SetPirError(const std::string& segment);
  void SetPirEarly(int n) { pirEarly_ = n; }
  bool AddNotification(Notification n);
  const std::vector<Notification>& notifications() const { return notifications_; }
  // The SM-DP+ address the card keeps for a profile it installed.
  std::string AddressOf(const Bytes& iccidBcd) const;

 private:
  struct Session {
    Bytes transactionId;
    std::string serverAddress;
    Bytes smdpOid;           // content bytes
    Bytes euiccSignature1;   // the whole 5F37
    Bytes euiccOtpk;         // the whole 5F49, after PrepareDownload
    pki::CertPtr pbCert;     // after PrepareDownload
  };
  enum class Stage { kA0, kA1Header, k88, kA2OrA3, k86 };
  struct Load {
    Stage stage = Stage::kA0;
    Bytes transactionId;
    std::string address;
    Bytes smdpOid;
    std::size_t a1Left = 0, a3Left = 0;
    Bytes metadata;
    Bytes aid;  // of the profile installed
    int count88 = 0, count86 = 0;
  };

  Bytes AuthenticateServer(Euicc& card, std::span<const std::uint8_t> value);
  Bytes PrepareDownload(std::span<const std::uint8_t> value);
  Bytes CancelSession(std::span<const std::uint8_t> value);
  Bytes RetrieveNotifications(std::span<const std::uint8_t> value);
  Bytes RemoveNotification(std::span<const std::uint8_t> value);
  Bytes ListNotifications() const;
  Bytes EuiccInfo1() const;
  Bytes EuiccInfo2() const;
  Bytes Sign(std::span<const std::uint8_t> data) const;  // the whole 5F37
  Bytes SignedNotification(const Notification& n) const;
  Bytes Metadata(const Notification& n) const;  // BF2F
  // The PIR of a load, recorded as a pending notification.
  Bytes FinishLoad(Euicc& card, int channel, const Load& load, std::optional<std::pair<int, int>> error);
  Session* FindSession(std::span<const std::uint8_t> tid);
  bool PirErrorAt(const std::string& where) const { return pirError_ == where; }

  pki::KeyPtr key_;
  pki::CertPtr ci_;
  Bytes euiccCert_, eumCert_, ciKeyId_;
  Bytes lastChallenge_;
  std::optional<std::string> defaultDp_;
  std::optional<std::string> rootDs_ = std::string("smds.kt590.test");
  Bytes rat_;  // the content of BF43's A0
  std::vector<Session> sessions_;
  std::map<int, Load> loads_;
  std::string pirError_;
  int pirEarly_ = 0;
  std::vector<Notification> notifications_;
  std::int64_t nextSequence_ = 1;
  std::map<Bytes, std::string> addresses_;  // ICCID -> SM-DP+ address, of installed profiles
};

// A DER INTEGER's content for a sequence number, and back (false for an
// empty, non-minimal or over-long value).
Bytes SequenceBytes(std::int64_t n);
bool ReadSequence(std::span<const std::uint8_t> value, std::int64_t& n);

}  // namespace sim
