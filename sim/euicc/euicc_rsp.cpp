// The simulated eUICC's ES10a and ES10b requests, its package loading and
// its pending notifications.
#include "euicc/euicc_rsp.h"

#include <openssl/rand.h>

#include <algorithm>

#include "euicc/euicc.h"
#include "euicc/euicc_profile.h"

namespace sim {

namespace {

using Span = std::span<const std::uint8_t>;

constexpr std::uint32_t kTagChallenge = 0xBF2E;
constexpr std::uint32_t kTagInfo1 = 0xBF20;
constexpr std::uint32_t kTagInfo2 = 0xBF22;
constexpr std::uint32_t kTagAddresses = 0xBF3C;
constexpr std::uint32_t kTagSetDefaultDp = 0xBF3F;
constexpr std::uint32_t kTagAuthenticate = 0xBF38;
constexpr std::uint32_t kTagPrepare = 0xBF21;
constexpr std::uint32_t kTagCancel = 0xBF41;
constexpr std::uint32_t kTagRat = 0xBF43;
constexpr std::uint32_t kTagList = 0xBF28;
constexpr std::uint32_t kTagRetrieve = 0xBF2B;
constexpr std::uint32_t kTagRemove = 0xBF30;

// Error codes of AuthenticateServer and PrepareDownload.
constexpr int kInvalidCertificate = 1;
constexpr int kInvalidSignature = 2;
constexpr int kEuiccChallengeMismatch = 6;
constexpr int kCiPkUnknown = 7;
constexpr int kInvalidTransactionId = 5;
// Covers requests whose structure is wrong and a card without a key. It is also the largest code
// that Byte() can write as one positive INTEGER byte.
constexpr int kUndefined = 127;

// Package command ids and error reasons of an error PIR.
constexpr int kCmdInitialise = 0, kCmdConfigure = 1, kCmdMetadata = 2, kCmdReplaceKeys = 4, kCmdLoad = 5;
constexpr int kReasonInputValues = 1, kReasonSignature = 2, kReasonTransactionId = 3, kReasonIccidExists = 9,
              kReasonUnknown = 127;

// Calls are nested from the inside out, because a DER header holds the content's length and so can
// only be written once the content is complete.
Bytes Tlv(std::uint32_t tag, Span value) {
  Bytes out;
  WriteDer(out, tag, value);
  return out;
}

// Puts tag and length back around an element's content. The signature checks below run over whole
// elements, header included, so the content alone would not verify.
Bytes Whole(const DerElement& e) { return Tlv(e.tag, e.value); }

// One byte is enough for the codes used here: up to 127 the top bit stays clear, so the byte also
// reads as a positive INTEGER.
Bytes Byte(int b) { return Bytes{static_cast<std::uint8_t>(b)}; }

// Returns the first element with the tag, so later duplicates are ignored. The pointer leads into
// the list, which must outlive it and stay unchanged while it is in use.
const DerElement* Find(const std::vector<DerElement>& list, std::uint32_t tag) {
  for (const auto& e : list)
    if (e.tag == tag) return &e;
  return nullptr;
}

Bytes Random(std::size_t n) {
  Bytes out(n);
  if (RAND_bytes(out.data(), static_cast<int>(n)) != 1)
    for (std::size_t i = 0; i < n; ++i) out[i] = static_cast<std::uint8_t>(i * 73 + 11);
  return out;
}

// The transaction id is left out when it is empty, which is how callers answer before they have
// read one. AuthenticateServer with no id and code 127 gives BF38 05 A1 03 02 01 7F.
Bytes ErrorAnswer(std::uint32_t tag, Span tid, int code) {
  Bytes inner;
  if (!tid.empty()) WriteDer(inner, 0x80, tid);
  WriteDer(inner, 0x02, Byte(code));
  return Tlv(tag, Tlv(0xA1, inner));
}

// The header of a segment that is a tag and a length alone: the length.
bool HeaderOnly(Span segment, std::uint32_t tag, std::size_t& length) {
  if (segment.empty() || segment[0] != tag) return false;
  if (segment.size() < 2) return false;
  const std::uint8_t first = segment[1];
  if (first < 0x80) {
    length = first;
    // Anything after the length means the content came along, which is not a bare header.
    return segment.size() == 2;
  }
  // Long form: the low seven bits count the length bytes, so A1 82 01 2C gives 300. A leading zero
  // byte is refused, and so is A1 81 7F, because 127 fits the short form.
  const std::size_t n = first & 0x7F;
  if (n == 0 || n > 3 || segment.size() != 2 + n || segment[2] == 0) return false;
  length = 0;
  for (std::size_t i = 0; i < n; ++i) length = length << 8 | segment[2 + i];
  return n > 1 || length >= 0x80;  // minimal forms only
}

// The words of "88:<n>".
bool SegmentWord(const std::string& w) {
  if (w == "bf23" || w == "a0" || w == "a1" || w == "a2") return true;
  // At most five digits, and no leading zero: the word is later compared as text with a count from
  // std::to_string, so "88:02" could never match the second 88 segment.
  if ((w.rfind("88:", 0) == 0 || w.rfind("86:", 0) == 0) && w.size() > 3 && w.size() <= 8)
    return w.find_first_not_of("0123456789", 3) == std::string::npos && w[3] != '0';
  return false;
}

}  // namespace

// Builds the number from its low byte up, putting each higher byte in front: 300 becomes 01 2C.
// The loop runs once even for 0, which gives 00. A first byte with its top bit set would read as
// negative, so 128 becomes 00 80.
Bytes SequenceBytes(std::int64_t n) {
  Bytes out;
  do {
    out.insert(out.begin(), static_cast<std::uint8_t>(n & 0xFF));
    n >>= 8;
  } while (n > 0);
  if (out[0] & 0x80) out.insert(out.begin(), 0x00);
  return out;
}

// Four bytes with the top bit clear reach at most 0x7FFFFFFF, the same ceiling AddNotification
// sets. 00 80 reads as 128, while 00 7F is refused because 7F alone says the same. When the result
// is false, n is left untouched.
bool ReadSequence(Span value, std::int64_t& n) {
  if (value.empty() || value.size() > 4) return false;
  if (value[0] & 0x80) return false;  // negative
  if (value.size() > 1 && value[0] == 0 && !(value[1] & 0x80)) return false;  // not minimal
  n = 0;
  for (std::uint8_t b : value) n = n << 8 | b;
  return true;
}

EuiccRsp::EuiccRsp() { SetRat("open"); }

// The out parameter eid is written before its format is checked, so a caller may use it only when
// the result is true.
bool EuiccRsp::LoadPki(const std::filesystem::path& folder, std::string& eid, std::string& error) {
  pki::KeyPtr key = pki::LoadKey(pki::KeyFile(folder, pki::kEuicc));
  pki::CertPtr cert = pki::LoadCert(pki::CertFile(folder, pki::kEuicc));
  pki::CertPtr eum = pki::LoadCert(pki::CertFile(folder, pki::kEum));
  pki::CertPtr ci = pki::LoadCert(pki::CertFile(folder, pki::kCi));
  if (!key || !cert || !eum || !ci) {
    error = "the chain in " + folder.string() + " is incomplete (make it with kt590-pki make)";
    return false;
  }
  eid = pki::SubjectSerialNumber(cert.get());
  if (eid.size() != 32 || eid.find_first_not_of("0123456789") != std::string::npos) {
    error = "the eUICC certificate carries no EID";
    return false;
  }
  // Members are set only after every check has passed, so a failed load leaves the earlier
  // identity whole. The key and the CI certificate are set together; AuthenticateServer tests key_
  // and then relies on ci_ too.
  key_ = std::move(key);
  euiccCert_ = pki::CertDer(cert.get());
  eumCert_ = pki::CertDer(eum.get());
  ciKeyId_ = pki::SubjectKeyId(ci.get());
  ci_ = std::move(ci);
  return true;
}

// Lists the same tags as the switch in Run. A new request has to be added to both, or the two will
// disagree about what is answered.
bool EuiccRsp::Takes(std::uint32_t tag) {
  switch (tag) {
    case kTagChallenge: case kTagInfo1: case kTagInfo2: case kTagAddresses: case kTagSetDefaultDp:
    case kTagAuthenticate: case kTagPrepare: case kTagCancel: case kTagRat: case kTagList: case kTagRetrieve:
    case kTagRemove:
      return true;
    default:
      return false;
  }
}

// Without a key, or when signing fails, the value is 64 zero bytes, so the element keeps its place
// and shape in the answer.
Bytes EuiccRsp::Sign(Span data) const {
  Bytes sig;
  if (!key_ || !pki::Sign(key_.get(), data, sig)) sig.assign(64, 0);
  return Tlv(0x5F37, sig);
}

// The one CI key identifier fills both lists. AuthenticateServer compares the server's chosen
// identifier with this same ciKeyId_, so what is announced here is what is accepted there.
Bytes EuiccRsp::EuiccInfo1() const {
  Bytes body;
  const Bytes svn = {0x02, 0x02, 0x00};
  WriteDer(body, 0x82, svn);
  const Bytes ids = Tlv(0x04, ciKeyId_);
  WriteDer(body, 0xA9, ids);
  WriteDer(body, 0xAA, ids);
  return Tlv(kTagInfo1, body);
}

// Returned as a whole BF22 element, because AuthenticateServer also places it unchanged inside the
// data it signs.
Bytes EuiccRsp::EuiccInfo2() const {
  Bytes body;
  const Bytes profileVersion = {0x02, 0x03, 0x01}, svn = {0x02, 0x02, 0x00}, firmware = {0x01, 0x00, 0x00};
  WriteDer(body, 0x81, profileVersion);
  WriteDer(body, 0x82, svn);
  WriteDer(body, 0x83, firmware);
  Bytes resource;
  WriteDer(resource, 0x81, Byte(3));                       // installed applications
  const Bytes memory = {0x01, 0x00, 0x00};                  // free non-volatile memory
  WriteDer(resource, 0x82, memory);
  WriteDer(body, 0x84, resource);
  const Bytes uicc = {0x03, 0x00, 0x7F, 0x36};
  WriteDer(body, 0x85, uicc);
  const Bytes ts102241 = {0x09, 0x02, 0x00}, gp = {0x02, 0x03, 0x00};
  WriteDer(body, 0x87, ts102241);
  WriteDer(body, 0x88, gp);
  const Bytes rsp = {0x06, 0xC0};
  WriteDer(body, 0x99, rsp);
  const Bytes ids = Tlv(0x04, ciKeyId_);
  WriteDer(body, 0xA9, ids);
  WriteDer(body, 0xAA, ids);
  WriteDer(body, 0x8B, Byte(0x00));  // unknown form factor
  const Bytes ppVersion = {0x01, 0x00, 0x00};
  WriteDer(body, 0x04, ppVersion);
  const std::string sas = "KT590-TEST-SAS";
  WriteDer(body, 0x0C, Bytes(sas.begin(), sas.end()));
  return Tlv(kTagInfo2, body);
}

// An unknown word is taken as hex of at most 1024 bytes and stored without being parsed as rules.
// On failure the table in force stays as it was.
bool EuiccRsp::SetRat(const std::string& word) {
  if (word == "empty") {
    rat_.clear();
    return true;
  }
  if (word == "open") {
    // One rule for any operator: PPR1 and PPR2 allowed, with the user's consent.
    Bytes rule;
    // BIT STRING content: the first byte counts the unused bits at the end. 05 60 leaves three
    // bits, 011, so bits 1 and 2 are set; 07 80 further down leaves one bit, which is set.
    const Bytes ppr = {0x05, 0x60};
    WriteDer(rule, 0x80, ppr);
    const Bytes any = {0xEE, 0xEE, 0xEE};
    WriteDer(rule, 0xA1, Tlv(0x30, Tlv(0x80, any)));
    const Bytes flags = {0x07, 0x80};
    WriteDer(rule, 0x82, flags);
    rat_ = Tlv(0x30, rule);
    return true;
  }
  Bytes raw;
  if (!FromHex(word, raw) || raw.size() > 1024) return false;
  rat_ = raw;
  return true;
}

// Stores the word that LoadSegment compares at each step through PirErrorAt. An empty string
// matches no step and so switches the forced error off; a refused word leaves the earlier setting.
bool EuiccRsp::SetPirError(const std::string& segment) {
  if (!segment.empty() && !SegmentWord(segment)) return false;
  pirError_ = segment;
  return true;
}

// Nothing changes when the notification is refused, not even nextSequence_; the callers that retry
// on a full list depend on that.
bool EuiccRsp::AddNotification(Notification n) {
  if (notifications_.size() >= kMaxNotifications || n.sequence < 0 || n.sequence > 0x7FFFFFFF) return false;
  if (n.address.size() > kMaxAddress) return false;
  // Keeps the next number above every number added so far. With 1 next, adding 5 makes it 6;
  // adding 3 afterwards leaves it at 6.
  nextSequence_ = std::max(nextSequence_, n.sequence + 1);
  notifications_.push_back(std::move(n));
  return true;
}

// The address recorded when the profile was installed wins; otherwise the default SM-DP+ address
// applies, or an empty string when none is set.
std::string EuiccRsp::AddressOf(const Bytes& iccidBcd) const {
  const auto it = addresses_.find(iccidBcd);
  if (it != addresses_.end()) return it->second;
  return defaultDp_.value_or("");
}

// Leaves pir empty, so SignedNotification builds and signs this entry each time it is retrieved.
void EuiccRsp::ProfileOperation(std::uint16_t operation, const Bytes& iccidBcd) {
  Notification n;
  n.sequence = nextSequence_;
  n.operation = operation;
  n.address = AddressOf(iccidBcd);
  n.iccid = iccidBcd;
  if (AddNotification(std::move(n))) return;
  // A full list: the oldest goes, as a card with no room would overwrite it.
  notifications_.erase(notifications_.begin());
  // Built afresh because the first one was moved from. The sequence number is the same, since the
  // refused attempt did not use it up.
  Notification again{nextSequence_, operation, AddressOf(iccidBcd), iccidBcd, {}};
  AddNotification(std::move(again));
}

// The pointer leads into the sessions_ vector, so it is valid only until a session is added or
// erased. The comparison takes both lengths into account, so an id that is merely a prefix does
// not match.
EuiccRsp::Session* EuiccRsp::FindSession(Span tid) {
  for (auto& s : sessions_)
    if (std::equal(s.transactionId.begin(), s.transactionId.end(), tid.begin(), tid.end())) return &s;
  return nullptr;
}

// nullopt is for a tag not handled here or a default address request that is not a DER list. Other
// failures are answered inside the response element with an error code.
std::optional<Bytes> EuiccRsp::Run(Euicc& card, std::uint32_t tag, Span value) {
  std::vector<DerElement> fields;
  switch (tag) {
    case kTagChallenge:
      // Each request replaces the previous challenge, so AuthenticateServer accepts a server
      // signature over the latest one only.
      lastChallenge_ = Random(16);
      return Tlv(tag, Tlv(0x80, lastChallenge_));
    case kTagInfo1:
      return EuiccInfo1();
    case kTagInfo2:
      return EuiccInfo2();
    case kTagAddresses: {
      Bytes body;
      // An address that is not set is left out altogether rather than sent as an empty element.
      if (defaultDp_) WriteDer(body, 0x80, Bytes(defaultDp_->begin(), defaultDp_->end()));
      if (rootDs_) WriteDer(body, 0x81, Bytes(rootDs_->begin(), rootDs_->end()));
      return Tlv(tag, body);
    }
    case kTagSetDefaultDp: {
      if (!ReadDerList(value, fields)) return std::nullopt;
      const DerElement* address = Find(fields, 0x80);
      if (!address || address->value.size() > kMaxAddress) return Tlv(tag, Tlv(0x80, Byte(kUndefined)));
      // An empty address clears the default, so later answers leave the element out and AddressOf
      // falls back to an empty string.
      if (address->value.empty()) defaultDp_.reset();
      else defaultDp_ = std::string(address->value.begin(), address->value.end());
      return Tlv(tag, Tlv(0x80, Byte(0)));
    }
    case kTagAuthenticate:
      return AuthenticateServer(card, value);
    case kTagPrepare:
      return PrepareDownload(value);
    case kTagCancel:
      return CancelSession(value);
    case kTagRat:
      return Tlv(tag, Tlv(0xA0, rat_));
    case kTagList:
      return ListNotifications();
    case kTagRetrieve:
      return RetrieveNotifications(value);
    case kTagRemove:
      return RemoveNotification(value);
    default:
      return std::nullopt;
  }
}

// Takes five elements in fixed order: the server's signed data, its signature, the CI key
// identifier, the server certificate and the context parameters. The checks run from structure to
// key identifier, chain, signature and challenge, and the first failure decides the error code. A
// session is stored only when all have passed.
Bytes EuiccRsp::AuthenticateServer(Euicc& card, Span value) {
  std::vector<DerElement> parts, signed1;
  if (!ReadDerList(value, parts) || parts.size() < 5 || parts[0].tag != 0x30 || parts[1].tag != 0x5F37 ||
      parts[2].tag != 0x04 || parts[3].tag != 0x30 || parts[4].tag != 0xA0 || !ReadDerList(parts[0].value, signed1))
    return ErrorAnswer(kTagAuthenticate, {}, kUndefined);
  const DerElement* tid = Find(signed1, 0x80);
  const DerElement* challenge = Find(signed1, 0x81);
  const DerElement* address = Find(signed1, 0x83);
  const DerElement* serverChallenge = Find(signed1, 0x84);
  // From here on the transaction id has 1 to 16 bytes, so the error answers below carry it and no
  // session is stored under an empty id.
  if (!tid || !challenge || !address || !serverChallenge || tid->value.empty() || tid->value.size() > 16)
    return ErrorAnswer(kTagAuthenticate, {}, kUndefined);
  if (!key_) return ErrorAnswer(kTagAuthenticate, tid->value, kUndefined);
  if (!std::equal(parts[2].value.begin(), parts[2].value.end(), ciKeyId_.begin(), ciKeyId_.end()))
    return ErrorAnswer(kTagAuthenticate, tid->value, kCiPkUnknown);
  pki::CertPtr serverCert = pki::CertFromDer(Whole(parts[3]));
  if (!serverCert || !pki::VerifyChain(ci_.get(), nullptr, serverCert.get()))
    return ErrorAnswer(kTagAuthenticate, tid->value, kInvalidCertificate);
  DerElement sig;
  std::size_t pos = 0;
  const Bytes sigWhole = Whole(parts[1]);
  if (!ReadDer(sigWhole, pos, sig) || !pki::Verify(serverCert.get(), Whole(parts[0]), sig.value))
    return ErrorAnswer(kTagAuthenticate, tid->value, kInvalidSignature);
  // The emptiness test matters before any challenge was requested: an empty challenge from the
  // server would otherwise equal the empty initial value.
  if (lastChallenge_.empty() ||
      !std::equal(challenge->value.begin(), challenge->value.end(), lastChallenge_.begin(), lastChallenge_.end()))
    return ErrorAnswer(kTagAuthenticate, tid->value, kEuiccChallengeMismatch);

  Bytes euiccSigned1;
  WriteDer(euiccSigned1, 0x80, tid->value);
  // The server's own address and challenge are repeated in the signed data, followed by the card's
  // info and the context parameters, each with its own tag.
  WriteDer(euiccSigned1, 0x83, address->value);
  WriteDer(euiccSigned1, 0x84, serverChallenge->value);
  const Bytes info2 = EuiccInfo2();
  euiccSigned1.insert(euiccSigned1.end(), info2.begin(), info2.end());
  const Bytes ctx = Whole(parts[4]);
  euiccSigned1.insert(euiccSigned1.end(), ctx.begin(), ctx.end());
  const Bytes signedWhole = Tlv(0x30, euiccSigned1);
  Session s;
  s.transactionId.assign(tid->value.begin(), tid->value.end());
  s.serverAddress.assign(address->value.begin(), address->value.end());
  // Kept from the certificate because CancelSession and the PIR of a load both have to name this
  // server later, when the certificate is no longer at hand.
  s.smdpOid = pki::OidDer(pki::RegisteredId(serverCert.get()));
  // The whole element is stored as well as sent: in PrepareDownload the server's next signature
  // must cover it, which ties that request to this session.
  s.euiccSignature1 = Sign(signedWhole);
  Bytes ok = signedWhole;
  ok.insert(ok.end(), s.euiccSignature1.begin(), s.euiccSignature1.end());
  ok.insert(ok.end(), euiccCert_.begin(), euiccCert_.end());
  ok.insert(ok.end(), eumCert_.begin(), eumCert_.end());
  // A repeated transaction id replaces its session in place. The one-time key and certificate of
  // an earlier PrepareDownload are lost with it, so that step has to be run again before a package
  // can load.
  if (Session* old = FindSession(s.transactionId)) *old = std::move(s);
  else {
    // Sessions are kept in order of arrival, so the first is the oldest. With eight stored, a
    // ninth transaction pushes it out.
    if (sessions_.size() >= kMaxSessions) sessions_.erase(sessions_.begin());
    sessions_.push_back(std::move(s));
  }
  (void)card;
  return Tlv(kTagAuthenticate, Tlv(0xA0, ok));
}

// Needs the session that AuthenticateServer stored for the same transaction id. On success the
// session gains the one-time key and the certificate, without which LoadSegment refuses a package.
Bytes EuiccRsp::PrepareDownload(Span value) {
  std::vector<DerElement> parts, signed2;
  if (!ReadDerList(value, parts) || parts.size() < 3 || parts[0].tag != 0x30 || parts[1].tag != 0x5F37 ||
      !ReadDerList(parts[0].value, signed2))
    return ErrorAnswer(kTagPrepare, {}, kUndefined);
  // The optional hash is recognised by the element count: with three parts the last is the
  // certificate, with four the third is the hash and must be 32 bytes long.
  const DerElement* hashCc = parts.size() == 4 ? &parts[2] : nullptr;
  const DerElement& certElement = parts.back();
  if ((hashCc && (hashCc->tag != 0x04 || hashCc->value.size() != 32)) || certElement.tag != 0x30)
    return ErrorAnswer(kTagPrepare, {}, kUndefined);
  const DerElement* tid = Find(signed2, 0x80);
  if (!tid) return ErrorAnswer(kTagPrepare, {}, kUndefined);
  Session* s = FindSession(tid->value);
  if (!s) return ErrorAnswer(kTagPrepare, tid->value, kInvalidTransactionId);
  pki::CertPtr cert = pki::CertFromDer(Whole(certElement));
  if (!cert || !pki::VerifyChain(ci_.get(), nullptr, cert.get()))
    return ErrorAnswer(kTagPrepare, tid->value, kInvalidCertificate);
  // The server signs its data followed by the card's earlier signature, so a request made for
  // another session does not verify here.
  Bytes covered = Whole(parts[0]);
  covered.insert(covered.end(), s->euiccSignature1.begin(), s->euiccSignature1.end());
  if (!pki::Verify(cert.get(), covered, parts[1].value))
    return ErrorAnswer(kTagPrepare, tid->value, kInvalidSignature);

  // The one-time key is not modelled: its bytes only have the shape of a point.
  Bytes otpk = {0x04};
  const Bytes point = Random(64);
  otpk.insert(otpk.end(), point.begin(), point.end());
  Bytes euiccSigned2;
  WriteDer(euiccSigned2, 0x80, tid->value);
  WriteDer(euiccSigned2, 0x5F49, otpk);
  if (hashCc) WriteDer(euiccSigned2, 0x04, hashCc->value);
  const Bytes signedWhole = Tlv(0x30, euiccSigned2);
  // The card's signature also covers the server's signature, though that element is not repeated
  // in the answer; whoever verifies it must append its own copy.
  Bytes toSign = signedWhole;
  const Bytes smdpSignature2 = Whole(parts[1]);
  toSign.insert(toSign.end(), smdpSignature2.begin(), smdpSignature2.end());
  // Stored with its tag and length, because LoadSegment appends exactly these bytes to the data
  // covered by the signature in BF23.
  s->euiccOtpk = Tlv(0x5F49, otpk);
  // A certificate in the session marks it as prepared. It is set only after the chain and the
  // signature have been verified.
  s->pbCert = std::move(cert);
  Bytes ok = signedWhole;
  const Bytes sig = Sign(toSign);
  ok.insert(ok.end(), sig.begin(), sig.end());
  return Tlv(kTagPrepare, Tlv(0xA0, ok));
}

// Unreadable input gives code 127; an unknown transaction or a missing reason gives code 5, and
// the session, if there is one, stays.
Bytes EuiccRsp::CancelSession(Span value) {
  std::vector<DerElement> fields;
  if (!ReadDerList(value, fields)) return Tlv(kTagCancel, Tlv(0x81, Byte(kUndefined)));
  const DerElement* tid = Find(fields, 0x80);
  const DerElement* reason = Find(fields, 0x81);
  Session* s = tid ? FindSession(tid->value) : nullptr;
  if (!s || !reason) return Tlv(kTagCancel, Tlv(0x81, Byte(kInvalidTransactionId)));
  Bytes signedBody;
  WriteDer(signedBody, 0x80, tid->value);
  WriteDer(signedBody, 0x06, s->smdpOid);
  WriteDer(signedBody, 0x81, reason->value);
  const Bytes signedWhole = Tlv(0x30, signedBody);
  Bytes ok = signedWhole;
  const Bytes sig = Sign(signedWhole);
  ok.insert(ok.end(), sig.begin(), sig.end());
  // Copied first because s points into the vector that erase_if is about to rearrange; comparing
  // through s during the removal would read moved or destroyed data.
  const Bytes transaction = s->transactionId;
  std::erase_if(sessions_, [&](const Session& x) { return x.transactionId == transaction; });
  return Tlv(kTagCancel, Tlv(0xA0, ok));
}

Bytes EuiccRsp::Metadata(const Notification& n) const {
  Bytes body;
  WriteDer(body, 0x80, SequenceBytes(n.sequence));
  // The high byte goes first and forms BIT STRING content: kEnable, 0x0640, becomes 06 40, meaning
  // six unused bits and bit 1 set.
  const Bytes op = {static_cast<std::uint8_t>(n.operation >> 8), static_cast<std::uint8_t>(n.operation & 0xFF)};
  WriteDer(body, 0x81, op);
  WriteDer(body, 0x0C, Bytes(n.address.begin(), n.address.end()));
  // Installs recorded by FinishLoad carry no ICCID, so this element is missing from their entries
  // in the list.
  if (!n.iccid.empty()) WriteDer(body, 0x5A, n.iccid);
  return Tlv(0xBF2F, body);
}

Bytes EuiccRsp::SignedNotification(const Notification& n) const {
  // An install result was signed when the load ended and is returned byte for byte; signing its
  // metadata again would give a different structure.
  if (!n.pir.empty()) return n.pir;
  const Bytes meta = Metadata(n);
  Bytes body = meta;
  const Bytes sig = Sign(meta);
  body.insert(body.end(), sig.begin(), sig.end());
  body.insert(body.end(), euiccCert_.begin(), euiccCert_.end());
  body.insert(body.end(), eumCert_.begin(), eumCert_.end());
  return Tlv(0x30, body);
}

// Sends the metadata alone, without signatures. An empty list is still a success, with an empty
// A0.
Bytes EuiccRsp::ListNotifications() const {
  Bytes list;
  for (const auto& n : notifications_) {
    const Bytes meta = Metadata(n);
    list.insert(list.end(), meta.begin(), meta.end());
  }
  return Tlv(kTagList, Tlv(0xA0, list));
}

// An empty request, or one without the A0 criteria, returns everything pending, and an empty list
// is then a success. With criteria, only the given sequence number counts, and no match gives code
// 1. Retrieving removes nothing; RemoveNotification does that.
Bytes EuiccRsp::RetrieveNotifications(Span value) {
  std::vector<DerElement> fields;
  std::optional<std::int64_t> wanted;
  if (!value.empty()) {
    if (!ReadDerList(value, fields)) return Tlv(kTagRetrieve, Tlv(0x81, Byte(kUndefined)));
    if (const DerElement* criteria = Find(fields, 0xA0)) {
      std::vector<DerElement> inner;
      std::int64_t n = 0;
      if (!ReadDerList(criteria->value, inner)) return Tlv(kTagRetrieve, Tlv(0x81, Byte(kUndefined)));
      const DerElement* seq = Find(inner, 0x80);
      // A sequence number that is no proper INTEGER matches nothing.
      if (!seq || !ReadSequence(seq->value, n)) return Tlv(kTagRetrieve, Tlv(0x81, Byte(1)));
      wanted = n;
    }
  }
  Bytes list;
  for (const auto& n : notifications_) {
    if (wanted && n.sequence != *wanted) continue;
    const Bytes one = SignedNotification(n);
    list.insert(list.end(), one.begin(), one.end());
  }
  if (wanted && list.empty()) return Tlv(kTagRetrieve, Tlv(0x81, Byte(1)));  // no result available
  return Tlv(kTagRetrieve, Tlv(0xA0, list));
}

Bytes EuiccRsp::RemoveNotification(Span value) {
  std::vector<DerElement> fields;
  std::int64_t n = 0;
  const DerElement* seq = ReadDerList(value, fields) ? Find(fields, 0x80) : nullptr;
  if (!seq || !ReadSequence(seq->value, n)) return Tlv(kTagRemove, Tlv(0x80, Byte(1)));
  const auto before = notifications_.size();
  // Removes every entry with that number, since AddNotification does not refuse duplicates. The
  // size before and after tells whether anything went: 0 if so, 1 if not or if the request was
  // unreadable.
  std::erase_if(notifications_, [&](const Notification& x) { return x.sequence == n; });
  return Tlv(kTagRemove, Tlv(0x80, Byte(notifications_.size() < before ? 0 : 1)));
}

// While a load is open, everything on its channel counts as a segment, even a request that Run
// would answer; other channels are unaffected.
bool EuiccRsp::IsSegment(int channel, Span request) const {
  if (loads_.count(channel)) return true;
  return request.size() >= 2 && request[0] == 0xBF && request[1] == 0x36;
}

// Ends a load whether it succeeded or failed: builds the signed result, queues it as a
// notification, then drops both the load and its session. Another attempt therefore has to begin
// with AuthenticateServer.
Bytes EuiccRsp::FinishLoad(Euicc& /*card*/, int channel, const Load& load, std::optional<std::pair<int, int>> error) {
  Notification n;
  // The same number goes into the signed metadata and into the stored entry, so that the server
  // can ask for and remove the notification by the number it finds in the result.
  n.sequence = nextSequence_;
  n.operation = kInstall;
  n.address = load.address;
  Bytes result;
  if (error) {
    Bytes e;
    // The pair is the package command and then the reason. An ICCID that is already installed
    // gives 2 and 9, so the result is A1 06 80 01 02 81 01 09.
    WriteDer(e, 0x80, Byte(error->first));
    WriteDer(e, 0x81, Byte(error->second));
    result = Tlv(0xA1, e);
  } else {
    Bytes ok;
    WriteDer(ok, 0x4F, load.aid);
    const Bytes simaResponse = {0x30, 0x00};
    WriteDer(ok, 0x04, simaResponse);
    result = Tlv(0xA0, ok);
  }
  Bytes body;
  WriteDer(body, 0x80, load.transactionId);
  Bytes meta;
  WriteDer(meta, 0x80, SequenceBytes(n.sequence));
  const Bytes op = {0x07, 0x80};
  WriteDer(meta, 0x81, op);
  WriteDer(meta, 0x0C, Bytes(load.address.begin(), load.address.end()));
  WriteDer(body, 0xBF2F, meta);
  WriteDer(body, 0x06, load.smdpOid);
  WriteDer(body, 0xA2, result);
  const Bytes signedWhole = Tlv(0xBF27, body);
  Bytes pir = signedWhole;
  const Bytes sig = Sign(signedWhole);
  pir.insert(pir.end(), sig.begin(), sig.end());
  n.pir = Tlv(0xBF37, pir);
  // Copied before n is moved away, because the bytes are needed for the retry on a full list and
  // as the response to the last segment.
  const Bytes out = n.pir;
  if (!AddNotification(std::move(n))) {
    notifications_.erase(notifications_.begin());
    // Must carry the number already signed into the result. It does, as a refused AddNotification
    // leaves nextSequence_ alone.
    Notification again{nextSequence_, kInstall, load.address, {}, out};
    AddNotification(std::move(again));
  }
  // Taken before the erase below, after which the caller's load may be gone while the session
  // still has to be found.
  const Bytes transaction = load.transactionId;
  loads_.erase(channel);  // `load` may be the one erased
  std::erase_if(sessions_, [&](const Session& x) { return x.transactionId == transaction; });
  return out;
}

// Without an open load the segment has to start a package; otherwise the load's stage decides what
// may come. Three outcomes exist: empty data to go on, a PIR from FinishLoad that ends load and
// session, or nullopt for a segment that does not fit.
std::optional<Bytes> EuiccRsp::LoadSegment(Euicc& card, int channel, Span segment) {
  auto it = loads_.find(channel);
  if (it == loads_.end()) {
    // BF36's tag and length, then the whole BF23.
    if (segment.size() < 3 || segment[0] != 0xBF || segment[1] != 0x36) return std::nullopt;
    std::size_t pos = 2, length = 0;
    const std::uint8_t first = segment[pos++];
    if (first < 0x80) {
      length = first;
    } else {
      const std::size_t n = first & 0x7F;
      // The bounds test comes before segment[pos] is read, and three length bytes at most keep the
      // number small. BF36 82 01 2C declares 300 bytes; BF36 81 7F is refused as not minimal.
      if (n == 0 || n > 3 || pos + n > segment.size() || segment[pos] == 0) return std::nullopt;
      for (std::size_t i = 0; i < n; ++i) length = length << 8 | segment[pos++];
      if (n == 1 && length < 0x80) return std::nullopt;
    }
    DerElement init;
    const std::size_t initStart = pos;
    // The segment must end exactly where BF23 ends, and the length declared for BF36 must at least
    // cover that element. The rest of the package follows in later segments.
    if (!ReadDer(segment, pos, init) || init.tag != 0xBF23 || pos != segment.size() ||
        length < pos - initStart || length > kMaxPackageBytes)
      return std::nullopt;
    std::vector<DerElement> fields;
    if (!ReadDerList(init.value, fields)) return std::nullopt;
    Load load;
    const DerElement* tid = Find(fields, 0x80);
    if (tid) load.transactionId.assign(tid->value.begin(), tid->value.end());
    Session* s = tid ? FindSession(tid->value) : nullptr;
    if (s) {
      load.address = s->serverAddress;
      load.smdpOid = s->smdpOid;
    }
    // An unknown transaction or a missing PrepareDownload is reported with a PIR rather than a
    // refused segment. No load is open yet, so the address and the server's identifier are empty
    // if no session was found.
    if (!s || !s->pbCert) return FinishLoad(card, channel, load, std::make_pair(kCmdInitialise, kReasonTransactionId));
    // smdpSign covers the elements before it and the eUICC's one-time key.
    Bytes covered;
    const DerElement* sign = nullptr;
    for (const auto& f : fields) {
      if (f.tag == 0x5F37) {
        // Stops at the signature, so elements after it are not part of the covered data.
        sign = &f;
        break;
      }
      const Bytes w = Whole(f);
      covered.insert(covered.end(), w.begin(), w.end());
    }
    covered.insert(covered.end(), s->euiccOtpk.begin(), s->euiccOtpk.end());
    if (!sign || !pki::Verify(s->pbCert.get(), covered, sign->value))
      return FinishLoad(card, channel, load, std::make_pair(kCmdInitialise, kReasonSignature));
    // From now on the channel belongs to this load, and IsSegment passes every request on it to
    // this function.
    loads_[channel] = load;
    if (PirErrorAt("bf23")) return FinishLoad(card, channel, load, std::make_pair(kCmdInitialise, kReasonUnknown));
    return Bytes{};
  }

  Load& load = it->second;
  // Drops the load but keeps the session, unlike FinishLoad, so the package can be sent again from
  // BF36 without a new authentication. The reference load is dead after this call.
  const auto outOfOrder = [&]() -> std::optional<Bytes> {
    loads_.erase(channel);
    return std::nullopt;
  };
  DerElement e;
  std::size_t pos = 0;
  std::size_t length = 0;
  switch (load.stage) {
    case Stage::kA0:
      if (!ReadDer(segment, pos, e) || pos != segment.size() || e.tag != 0xA0) return outOfOrder();
      load.stage = Stage::kA1Header;
      if (PirErrorAt("a0")) return FinishLoad(card, channel, load, std::make_pair(kCmdConfigure, kReasonUnknown));
      return Bytes{};
    case Stage::kA1Header:
      if (!HeaderOnly(segment, 0xA1, length) || length == 0 || length > kMaxPackageBytes) return outOfOrder();
      // Counts down whole 88 elements, headers included: one with 100 content bytes is 102 bytes
      // long and takes 102 off.
      load.a1Left = length;
      load.stage = Stage::k88;
      if (PirErrorAt("a1")) return FinishLoad(card, channel, load, std::make_pair(kCmdMetadata, kReasonUnknown));
      return Bytes{};
    case Stage::k88: {
      // The comparison with a1Left also keeps the unsigned subtraction below from wrapping round.
      if (!ReadDer(segment, pos, e) || pos != segment.size() || e.tag != 0x88 || segment.size() > load.a1Left)
        return outOfOrder();
      load.a1Left -= segment.size();
      // Only the content is joined, since one metadata structure may be spread over several 88
      // elements. It is parsed once a1Left reaches 0.
      load.metadata.insert(load.metadata.end(), e.value.begin(), e.value.end());
      ++load.count88;
      if (PirErrorAt("88:" + std::to_string(load.count88)))
        return FinishLoad(card, channel, load, std::make_pair(kCmdMetadata, kReasonUnknown));
      if (load.a1Left > 0) return Bytes{};
      // The metadata is complete: it must be one StoreMetadataRequest.
      DerElement meta;
      std::size_t p = 0;
      std::vector<DerElement> fields;
      // The ICCID (5A) and the name (92) are required here, which is what lets the install step
      // use both later without a null test.
      if (!ReadDer(load.metadata, p, meta) || p != load.metadata.size() || meta.tag != 0xBF25 ||
          !ReadDerList(meta.value, fields) || !Find(fields, 0x5A) || !Find(fields, 0x92))
        return FinishLoad(card, channel, load, std::make_pair(kCmdMetadata, kReasonInputValues));
      const DerElement* iccid = Find(fields, 0x5A);
      for (const auto& existing : card.profiles()) {
        Bytes bcd;
        // Installed profiles are converted to BCD so that they compare with the metadata's bytes
        // directly. Checking now reports a duplicate before any 86 segment is accepted.
        IccidToBcd(existing.iccid, bcd);
        if (std::equal(bcd.begin(), bcd.end(), iccid->value.begin(), iccid->value.end()))
          return FinishLoad(card, channel, load, std::make_pair(kCmdMetadata, kReasonIccidExists));
      }
      load.stage = Stage::kA2OrA3;
      return Bytes{};
    }
    case Stage::kA2OrA3:
      // The stage stays the same after an A2, so the A3 header, or another A2, may follow.
      if (!segment.empty() && segment[0] == 0xA2) {
        if (!ReadDer(segment, pos, e) || pos != segment.size()) return outOfOrder();
        if (PirErrorAt("a2")) return FinishLoad(card, channel, load, std::make_pair(kCmdReplaceKeys, kReasonUnknown));
        return Bytes{};
      }
      if (!HeaderOnly(segment, 0xA3, length) || length == 0 || length > kMaxPackageBytes) return outOfOrder();
      load.a3Left = length;
      load.stage = Stage::k86;
      return Bytes{};
    case Stage::k86: {
      if (!ReadDer(segment, pos, e) || pos != segment.size() || e.tag != 0x86 || segment.size() > load.a3Left)
        return outOfOrder();
      load.a3Left -= segment.size();
      ++load.count86;
      if (PirErrorAt("86:" + std::to_string(load.count86)))
        return FinishLoad(card, channel, load, std::make_pair(kCmdLoad, kReasonUnknown));
      // With pirEarly_ at 2, the second 86 completes the install even though bytes of A3 are still
      // due; 0 turns this off. The load is then closed, so the remaining segments no longer belong
      // to one.
      const bool early = pirEarly_ > 0 && load.count86 == pirEarly_;
      if (load.a3Left > 0 && !early) return Bytes{};
      // Installed from the metadata, disabled.
      DerElement meta;
      std::size_t p = 0;
      std::vector<DerElement> fields;
      // The results need no check: the same bytes were parsed at the end of the 88 stage and have
      // not changed since. The content of the 86 segments is not used for the profile.
      ReadDer(load.metadata, p, meta);
      ReadDerList(meta.value, fields);
      EuiccProfile profile;
      profile.iccid = IccidFromBcd(Find(fields, 0x5A)->value);
      const DerElement* name = Find(fields, 0x92);
      profile.name.assign(name->value.begin(), name->value.end());
      if (const DerElement* spn = Find(fields, 0x91)) profile.spn.assign(spn->value.begin(), spn->value.end());
      // A class of any other length than one byte is ignored, and the profile keeps its default.
      if (const DerElement* cls = Find(fields, 0x95); cls && cls->value.size() == 1) profile.profileClass = cls->value[0];
      if (const DerElement* ppr = Find(fields, 0x99)) profile.policyRules.assign(ppr->value.begin(), ppr->value.end());
      profile.state = kProfileDisabled;
      profile.isdpAid = IsdpAidFor(card.nextAidNumber());
      const Bytes iccidBcd(Find(fields, 0x5A)->value.begin(), Find(fields, 0x5A)->value.end());
      Load done = load;  // FinishLoad ends the load this refers to
      done.aid = profile.isdpAid;
      // An empty return means the profile was added. The address is recorded only after that, so a
      // failed install leaves no entry behind for AddressOf to find.
      if (!card.AddProfile(profile).empty())
        return FinishLoad(card, channel, done, std::make_pair(kCmdLoad, kReasonUnknown));
      addresses_[iccidBcd] = done.address;
      return FinishLoad(card, channel, done, std::nullopt);
    }
  }
  // Every stage above returns by itself; this ends the load should the stage hold no known value.
  return outOfOrder();
}

}  // namespace sim
