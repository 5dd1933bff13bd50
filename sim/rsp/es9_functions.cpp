// The ES9+ functions of rsp-sim: what each checks and answers.
#include "rsp/es9_functions.h"

#include <cjson/cJSON.h>
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <openssl/sha.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <memory>

#include "euicc/der.h"
#include "euicc/euicc.h"
#include "euicc/euicc_profile.h"

namespace sim::rsp {

namespace {

using Span = std::span<const std::uint8_t>;
constexpr std::size_t kSegment = 1020;  // the largest 86 and 88 value

struct JsonFree {
  void operator()(cJSON* j) const { cJSON_Delete(j); }
};
using JsonPtr = std::unique_ptr<cJSON, JsonFree>;

// A check that did not pass: the status code data of the Failed header.
struct Failure {
  std::string subject, reason, message;
};

Bytes Tlv(std::uint32_t tag, Span value) {
  Bytes out;
  WriteDer(out, tag, value);
  return out;
}

Bytes Concat(std::initializer_list<Span> parts) {
  Bytes out;
  for (Span p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

Bytes Text(const std::string& s) { return Bytes(s.begin(), s.end()); }

// The one element `in` must consist of, with its tag.
bool Single(Span in, std::uint32_t tag, DerElement& out) {
  // ReadDer moves pos past the element it read, so any bytes behind it make this false.
  std::size_t pos = 0;
  return ReadDer(in, pos, out) && pos == in.size() && out.tag == tag;
}

// The whole element (tag, length and value) of a parsed one: as DER allows
// one encoding only, writing it again gives back the bytes it was read from.
Bytes Whole(const DerElement& e) { return Tlv(e.tag, e.value); }

// Returns the first match, or null when the tag is absent. The pointer goes into the list and must
// not outlive it.
const DerElement* Find(const std::vector<DerElement>& list, std::uint32_t tag) {
  for (const auto& e : list)
    if (e.tag == tag) return &e;
  return nullptr;
}

Bytes Random(std::size_t n) {
  Bytes out(n);
  if (RAND_bytes(out.data(), static_cast<int>(n)) != 1) std::fill(out.begin(), out.end(), 0x5A);
  return out;
}

Bytes Sha256(Span data) {
  Bytes out(SHA256_DIGEST_LENGTH);
  SHA256(data.data(), data.size(), out.data());
  return out;
}

// Puts the 64 bytes of r and s under tag 5F37. CheckSignature expects this whole element, not the
// bare value.
Bytes Signature(EVP_PKEY* key, Span data) {
  Bytes sig;
  pki::Sign(key, data, sig);
  return Tlv(0x5F37, sig);
}

bool CheckSignature(X509* cert, Span data, Span sigElement) {
  DerElement sig;
  return Single(sigElement, 0x5F37, sig) && pki::Verify(cert, data, sig.value);
}

// A null failure means success. The status code data is only written for a failure.
std::string StatusHeader(const Failure* f) {
  JsonPtr header(cJSON_CreateObject());
  cJSON* status = cJSON_AddObjectToObject(header.get(), "functionExecutionStatus");
  cJSON_AddStringToObject(status, "status", f ? "Failed" : "Executed-Success");
  if (f) {
    cJSON* data = cJSON_AddObjectToObject(status, "statusCodeData");
    cJSON_AddStringToObject(data, "subjectCode", f->subject.c_str());
    cJSON_AddStringToObject(data, "reasonCode", f->reason.c_str());
    cJSON_AddStringToObject(data, "message", f->message.c_str());
  }
  char* text = cJSON_PrintUnformatted(header.get());
  std::string out = text ? text : "{}";
  cJSON_free(text);
  return out;
}

// A JSON answer: the header first, then the members given.
class Answer {
 public:
  Answer() : root_(cJSON_CreateObject()) {}
  void Header(const Failure* f) {
    // The header made as text is parsed back into a node, which then belongs to the answer's tree
    // and is freed with it.
    cJSON_AddItemToObject(root_.get(), "header", cJSON_Parse(StatusHeader(f).c_str()));
  }
  void String(const char* name, const std::string& value) { cJSON_AddStringToObject(root_.get(), name, value.c_str()); }
  void Binary(const char* name, Span value) { String(name, ToBase64(Bytes(value.begin(), value.end()))); }
  cJSON* Array(const char* name) { return cJSON_AddArrayToObject(root_.get(), name); }
  std::string Text() const {
    char* text = cJSON_PrintUnformatted(root_.get());
    std::string out = text ? text : "{}";
    cJSON_free(text);
    return out;
  }

 private:
  JsonPtr root_;
};

std::string Upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

std::string Lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// The request's members.
class Request {
 public:
  // A body that does not parse leaves the root null. HandleEs9 asks valid() before it hands the
  // request to a function.
  explicit Request(const std::string& body) : root_(cJSON_ParseWithLength(body.data(), body.size())) {}
  bool valid() const { return root_ && cJSON_IsObject(root_.get()); }
  bool StringMember(const char* name, std::string& out) const {
    const cJSON* item = cJSON_GetObjectItemCaseSensitive(root_.get(), name);
    // A number, a null or an object under this name counts as missing, just like no member at all.
    if (!cJSON_IsString(item) || !item->valuestring) return false;
    out = item->valuestring;
    return true;
  }
  bool BinaryMember(const char* name, Bytes& out) const {
    std::string text;
    // Absent and badly encoded members give the same false, which is why callers answer both with
    // kMissing.
    return StringMember(name, text) && FromBase64(text, out);
  }

 private:
  JsonPtr root_;
};

const Failure kUnknownTransaction{"8.10.1", "3.9", "unknown transaction id"};
const Failure kBadSignature{"8.1", "6.1", "signature verification failed"};
const Failure kMissing{"8.1", "2.2", "a mandatory member is missing or malformed"};

// BF25 of a profile, as StoreMetadataRequest.
Bytes Metadata(const Profile& p) {
  Bytes body, iccid;
  std::string padded = p.iccid;  // 18 or 19 digits take F fillers
  // 18 digits gain FF and 19 digits a single F; 20 digits stay as they are.
  padded.resize(20, 'F');
  IccidToBcd(padded, iccid);
  WriteDer(body, 0x5A, iccid);
  WriteDer(body, 0x91, Text(p.spn));
  WriteDer(body, 0x92, Text(p.name));
  const Bytes cls = {static_cast<std::uint8_t>(p.profileClass)};
  WriteDer(body, 0x95, cls);
  if (!p.ownerMccMnc.empty()) {
    // MCC and MNC in the card's BCD form: MCC2 MCC1, MNC3 MCC3, MNC2 MNC1.
    const std::string& d = p.ownerMccMnc;
    // A position past the end gives the filler F. For 26201 the bytes are 62 F2 10, the F standing
    // for the missing third MNC digit; for 310410 they are 13 00 14.
    const auto digit = [&](std::size_t i) -> std::uint8_t {
      return i < d.size() ? static_cast<std::uint8_t>(d[i] - '0') : 0x0F;
    };
    const Bytes plmn = {static_cast<std::uint8_t>(digit(1) << 4 | digit(0)),
                        static_cast<std::uint8_t>((d.size() == 6 ? digit(5) : 0x0F) << 4 | digit(2)),
                        static_cast<std::uint8_t>(digit(4) << 4 | digit(3))};
    Bytes owner;
    WriteDer(owner, 0x80, plmn);
    Bytes gid;
    if (!p.ownerGid1.empty() && FromHex(p.ownerGid1, gid)) WriteDer(owner, 0x81, gid);
    if (!p.ownerGid2.empty() && FromHex(p.ownerGid2, gid)) WriteDer(owner, 0x82, gid);
    WriteDer(body, 0xB7, owner);
  }
  if (!p.policyRules.empty()) WriteDer(body, 0x99, p.policyRules);
  return Tlv(0xBF25, body);
}

// The elements of `data` cut into values of at most kSegment bytes, each
// under `tag`.
Bytes Segments(std::uint32_t tag, Span data) {
  // 2048 bytes become elements of 1020, 1020 and 8 bytes. Empty data gives no element at all.
  Bytes out;
  for (std::size_t pos = 0; pos < data.size(); pos += kSegment)
    WriteDer(out, tag, data.subspan(pos, std::min(kSegment, data.size() - pos)));
  return out;
}

// Builds BF36 from four parts in a fixed order: BF23 with the signed request, A0 with one 87
// element, A1 with the metadata in 88 segments and A3 with the profile in 86 segments.
Bytes BoundProfilePackage(const ServerKeys& keys, const Session& s, const Profile& p, Span euiccOtpk) {
  Bytes init;
  const Bytes remoteOp = {0x01};
  WriteDer(init, 0x82, remoteOp);
  WriteDer(init, 0x80, s.transactionId);
  Bytes crt;
  const Bytes keyType = {0x88}, keyLen = {0x10};
  WriteDer(crt, 0x80, keyType);
  WriteDer(crt, 0x81, keyLen);
  WriteDer(crt, 0x84, Random(8));
  WriteDer(init, 0xA6, crt);
  // 65 bytes in the shape of an uncompressed P-256 point: the prefix 04, then 64 random bytes.
  Bytes otpk = {0x04};
  const Bytes rest = Random(64);
  otpk.insert(otpk.end(), rest.begin(), rest.end());
  WriteDer(init, 0x5F49, otpk);
  // smdpSign covers the request so far and the eUICC's one-time key element.
  const Bytes signedPart = Concat({init, euiccOtpk});
  // The signature is computed before it is appended, since it cannot cover itself. It is made over
  // the elements 82, 80, A6 and 5F49 exactly as they stand in init, so moving one changes what is
  // signed.
  const Bytes sign = Signature(keys.smdpPbKey.get(), signedPart);
  init.insert(init.end(), sign.begin(), sign.end());

  Bytes body = Tlv(0xBF23, init);
  const Bytes configure = Tlv(0xA0, Tlv(0x87, Random(32)));
  body.insert(body.end(), configure.begin(), configure.end());
  const Bytes meta = Tlv(0xA1, Segments(0x88, Metadata(p)));
  body.insert(body.end(), meta.begin(), meta.end());
  // The profile elements: a plain pattern the card stores without reading.
  Bytes elements(static_cast<std::size_t>(p.sizeKiB) * 1024);
  // Gives 07, 26, 45 and so on, repeating every 256 bytes, so the same size always yields the same
  // content.
  for (std::size_t i = 0; i < elements.size(); ++i) elements[i] = static_cast<std::uint8_t>(i * 31 + 7);
  const Bytes load = Tlv(0xA3, Segments(0x86, elements));
  body.insert(body.end(), load.begin(), load.end());
  return Tlv(0xBF36, body);
}

// What one request carries through its function. It refers to the shared model, so it is only used
// while HandleEs9 holds the lock; checked and tid grow on the way and end up in the log line.
struct Context {
  Model& model;
  const ServerKeys& keys;
  Server server;
  const std::string& function;
  std::string checked;  // what was checked, for the log
  std::string tid;      // the transaction id in hex, for the log

  // Called before a test is made, so the last name in the list shows how far the request got, for
  // example "address,ci".
  void Check(const char* what) {
    if (!checked.empty()) checked += ",";
    checked += what;
  }
};

// --- The functions, each under the model's lock ------------------------------

std::string Failed(Context& c, const Failure& f) {
  // Besides building the answer this adds, for example, "failed 8.1/6.1" to the checks, so the log
  // names the code right behind the step that gave it.
  Answer a;
  a.Header(&f);
  c.Check(("failed " + f.subject + "/" + f.reason).c_str());
  return a.Text();
}

// Opens a session: checks the request, draws the ids and challenge, and signs them. Nothing is
// stored until all checks have passed, so a refused request leaves no session behind.
std::string InitiateAuthentication(Context& c, const Request& r) {
  Bytes challenge, info1;
  std::string address;
  if (!r.BinaryMember("euiccChallenge", challenge) || !r.BinaryMember("euiccInfo1", info1) ||
      !r.StringMember("smdpAddress", address) || challenge.size() != 16)
    return Failed(c, kMissing);
  const std::string own = c.server == Server::kSmdp ? c.model.smdpAddress : c.model.smdsAddress;
  c.Check("address");
  if (Lower(address) != Lower(own)) return Failed(c, {"8.8.1", "3.8", "not this server's address"});
  DerElement info;
  std::vector<DerElement> parts;
  if (!Single(info1, 0xBF20, info) || !ReadDerList(info.value, parts)) return Failed(c, kMissing);
  const Bytes ciId = pki::SubjectKeyId(c.keys.ci.get());
  bool known = false;
  // A9 lists the CI key ids the card can verify with. One of them must equal the subject key id of
  // our CI; a missing or unreadable list leaves known false.
  if (const DerElement* verification = Find(parts, 0xA9)) {
    std::vector<DerElement> ids;
    if (ReadDerList(verification->value, ids))
      for (const auto& id : ids)
        if (id.tag == 0x04 && Bytes(id.value.begin(), id.value.end()) == ciId) known = true;
  }
  c.Check("ci");
  if (!known) return Failed(c, {"8.8.2", "3.1", "no CI key of the eUICC is supported"});

  Session s;
  s.server = c.server;
  s.transactionId = Random(16);
  // A running counter replaces the first random byte, so neighbouring sessions differ there for
  // certain. Only its low eight bits are kept: after FF comes 00.
  s.transactionId[0] = static_cast<std::uint8_t>(c.model.nextTransaction++);
  s.euiccChallenge = challenge;
  s.serverChallenge = Random(16);
  // The override changes only the address that gets signed. The check above still compares with
  // the server's own address, so the request passes and the card is the one to see the difference.
  const std::string signedAddress = c.model.certs.signAddress.empty() ? own : c.model.certs.signAddress;
  Bytes signed1;
  WriteDer(signed1, 0x80, s.transactionId);
  WriteDer(signed1, 0x81, challenge);
  WriteDer(signed1, 0x83, Text(signedAddress));
  WriteDer(signed1, 0x84, s.serverChallenge);
  const Bytes serverSigned1 = Tlv(0x30, signed1);
  // The key and the certificate below are chosen by the same conditions and must stay a pair, or
  // the signature would not fit the certificate sent with it. The setting has no effect on the
  // SM-DS.
  const bool untrusted = c.model.certs.untrustedAuth && c.server == Server::kSmdp;
  EVP_PKEY* key = untrusted ? c.keys.untrustedAuthKey.get()
                            : (c.server == Server::kSmdp ? c.keys.smdpAuthKey.get() : c.keys.smdsAuthKey.get());
  X509* cert = untrusted ? c.keys.untrustedAuth.get()
                         : (c.server == Server::kSmdp ? c.keys.smdpAuth.get() : c.keys.smdsAuth.get());
  // With ciUnknown set the card is told twenty bytes of 11 instead of the id that was matched
  // above.
  const Bytes idToUse = c.model.certs.ciUnknown ? Bytes(20, 0x11) : ciId;

  c.tid = ToHex(s.transactionId);
  // Room is made before the insertion, which keeps the number of sessions within the limit. The
  // map's first entry goes, whether or not its session has ended.
  if (c.model.sessions.size() >= Model::kMaxSessions) c.model.sessions.erase(c.model.sessions.begin());
  c.model.sessions[c.tid] = s;
  Answer a;
  a.Header(nullptr);
  a.String("transactionId", c.tid);
  a.Binary("serverSigned1", serverSigned1);
  // Signed over the whole 30 element with its tag and length, the same bytes that are sent as
  // serverSigned1.
  a.Binary("serverSignature1", Signature(key, serverSigned1));
  a.Binary("euiccCiPKIdToBeUsed", Tlv(0x04, idToUse));
  a.Binary("serverCertificate", pki::CertDer(cert));
  return a.Text();
}

// The pointer leads into the model's map and holds only under the lock and while the entry is not
// erased. A session that has ended, or that belongs to the other server, is reported like one that
// never existed.
Session* FindSession(Context& c, const Request& r) {
  std::string tid;
  if (!r.StringMember("transactionId", tid)) return nullptr;
  // Put in upper case to match the stored keys whatever case the client sent, and kept before the
  // lookup so that the log shows unknown ids too.
  c.tid = Upper(tid);
  auto it = c.model.sessions.find(c.tid);
  if (it == c.model.sessions.end() || it->second.ended || it->second.server != c.server) return nullptr;
  return &it->second;
}

// Works from the outside in: the EUM certificate, the eUICC certificate under it, the signature by
// that certificate, and only then the signed fields. The SM-DS then answers with events, the
// SM-DP+ with a profile's metadata and a second signed block.
std::string AuthenticateClient(Context& c, const Request& r, bool& changeTid) {
  Session* s = FindSession(c, r);
  c.Check("session");
  if (!s) return Failed(c, kUnknownTransaction);
  Bytes response;
  DerElement top, result;
  if (!r.BinaryMember("authenticateServerResponse", response) || !Single(response, 0xBF38, top))
    return Failed(c, kMissing);
  std::size_t pos = 0;
  // A0 is the card's success branch. Any other readable tag is a refusal by the card and gets its
  // own status code, apart from malformed data.
  if (!ReadDer(top.value, pos, result) || result.tag != 0xA0) return Failed(c, {"8.1", "3.8", "the eUICC refused"});
  std::vector<DerElement> parts;
  // Signed data, signature, eUICC certificate and EUM certificate, in this order. Further elements
  // are tolerated.
  if (!ReadDerList(result.value, parts) || parts.size() < 4 || parts[0].tag != 0x30 || parts[1].tag != 0x5F37 ||
      parts[2].tag != 0x30 || parts[3].tag != 0x30)
    return Failed(c, kMissing);
  // The signature and the certificate parser need complete elements, so the tag and length are put
  // back around each value.
  const Bytes signed1 = Whole(parts[0]);
  const Bytes signature1 = Whole(parts[1]);
  auto euiccCert = pki::CertFromDer(Whole(parts[2]));
  auto eumCert = pki::CertFromDer(Whole(parts[3]));
  c.Check("eum");
  // The EUM certificate is checked by itself first, so a fault in it gets its own status code and
  // is not blamed on the eUICC certificate it signs.
  if (!eumCert || !pki::VerifyChain(c.keys.ci.get(), nullptr, eumCert.get()))
    return Failed(c, {"8.1.2", "6.1", "EUM certificate not valid"});
  c.Check("euicc");
  if (!euiccCert || !pki::VerifyChain(c.keys.ci.get(), eumCert.get(), euiccCert.get()))
    return Failed(c, {"8.1.3", "6.1", "eUICC certificate not valid"});
  c.Check("euiccSignature1");
  if (!CheckSignature(euiccCert.get(), signed1, signature1)) return Failed(c, kBadSignature);
  std::vector<DerElement> fields;
  if (!ReadDerList(parts[0].value, fields)) return Failed(c, kMissing);
  const DerElement* tid = Find(fields, 0x80);
  const DerElement* challenge = Find(fields, 0x84);
  c.Check("serverChallenge");
  // Both values were signed by the card. Comparing them with the session ties this response to
  // this one exchange, so a response from an earlier session does not pass.
  if (!tid || Bytes(tid->value.begin(), tid->value.end()) != s->transactionId) return Failed(c, kUnknownTransaction);
  if (!challenge || Bytes(challenge->value.begin(), challenge->value.end()) != s->serverChallenge)
    return Failed(c, {"8.1", "6.1", "server challenge mismatch"});
  // Stored only after every check on the card has passed. Later calls build on that:
  // GetBoundProfilePackage verifies with this certificate, and CancelSession takes an empty one as
  // a session not yet authenticated.
  s->eid = pki::SubjectSerialNumber(euiccCert.get());
  s->euiccCert = pki::CertDer(euiccCert.get());
  s->eumCert = pki::CertDer(eumCert.get());
  s->euiccSignature1.assign(signature1.begin(), signature1.end());
  c.model.euiccCerts[s->eid] = s->euiccCert;

  Answer a;
  if (c.server == Server::kSmds) {
    const auto fault = c.model.FaultFor(c.server, c.function);
    if (!(fault && fault->kind == Fault::Kind::kNoHeader)) a.Header(nullptr);
    cJSON* entries = a.Array("eventEntries");
    for (const auto& e : c.model.events) {
      // An event without an EID is meant for every card.
      if (!e.eid.empty() && e.eid != s->eid) continue;
      cJSON* entry = cJSON_CreateObject();
      cJSON_AddStringToObject(entry, "eventId", e.eventId.c_str());
      cJSON_AddStringToObject(entry, "rspServerAddress", e.address.c_str());
      cJSON_AddItemToArray(entries, entry);
    }
    c.Check("events");
    return a.Text();
  }

  // The matching ID of ctxParams1; none or empty: the profile waiting for this EID.
  std::string matchingId;
  if (const DerElement* ctx = Find(fields, 0xA0)) {
    std::vector<DerElement> ctxFields;
    if (ReadDerList(ctx->value, ctxFields))
      if (const DerElement* mid = Find(ctxFields, 0x80)) matchingId.assign(mid->value.begin(), mid->value.end());
  }
  c.Check("matchingId");
  const Profile* profile = nullptr;
  if (!matchingId.empty()) {
    auto it = c.model.profiles.find(matchingId);
    // A profile reserved for another EID is treated as not found.
    if (it != c.model.profiles.end() && (it->second.eid.empty() || it->second.eid == s->eid)) profile = &it->second;
  } else {
    // There is no break, so with several profiles for this EID the last one in the map's order is
    // taken. A profile without an EID is found only through its matching ID.
    for (const auto& [id, p] : c.model.profiles)
      if (p.eid == s->eid) profile = &p;
  }
  if (!profile) return Failed(c, {"8.2.6", "3.8", "no profile for this matching ID"});
  s->matchingId = profile->matchingId;
  Bytes signed2;
  WriteDer(signed2, 0x80, s->transactionId);
  // A DER boolean: FF tells the card that a confirmation code is required, 00 that none is.
  const Bytes flag = {static_cast<std::uint8_t>(profile->confirmationCode.empty() ? 0x00 : 0xFF)};
  WriteDer(signed2, 0x01, flag);
  const Bytes smdpSigned2 = Tlv(0x30, signed2);
  // Covers the new block followed by the card's own signature element, which links this step to
  // the previous one. It is kept because the card's next signature covers it in turn.
  s->smdpSignature2 = Signature(c.keys.smdpPbKey.get(), Concat({smdpSigned2, s->euiccSignature1}));
  a.Header(nullptr);
  // The fault puts 32 F digits in place of the id in the answer only; the session keeps its real
  // one.
  a.String("transactionId", changeTid ? std::string(32, 'F') : c.tid);
  changeTid = false;
  a.Binary("profileMetadata", Metadata(*profile));
  a.Binary("smdpSigned2", smdpSigned2);
  a.Binary("smdpSignature2", s->smdpSignature2);
  a.Binary("smdpCertificate", pki::CertDer(c.keys.smdpPb.get()));
  return a.Text();
}

std::string GetBoundProfilePackage(Context& c, const Request& r, bool& changeTid) {
  Session* s = FindSession(c, r);
  c.Check("session");
  // An empty smdpSignature2 means authenticateClient has not succeeded here, so a client cannot
  // skip that step.
  if (!s || s->smdpSignature2.empty()) return Failed(c, kUnknownTransaction);
  Bytes response;
  DerElement top, result;
  std::size_t pos = 0;
  if (!r.BinaryMember("prepareDownloadResponse", response) || !Single(response, 0xBF21, top) ||
      !ReadDer(top.value, pos, result))
    return Failed(c, kMissing);
  if (result.tag != 0xA0) return Failed(c, {"8.2", "3.8", "the eUICC refused"});
  std::vector<DerElement> parts, fields;
  if (!ReadDerList(result.value, parts) || parts.size() != 2 || parts[0].tag != 0x30 || parts[1].tag != 0x5F37 ||
      !ReadDerList(parts[0].value, fields))
    return Failed(c, kMissing);
  auto euiccCert = pki::CertFromDer(s->euiccCert);
  c.Check("euiccSignature2");
  // Checked with the certificate kept from authenticateClient. The card signs its block followed
  // by the server's signature element, so both sides must join them in this order.
  if (!CheckSignature(euiccCert.get(), Concat({Whole(parts[0]), s->smdpSignature2}),
                      Whole(parts[1])))
    return Failed(c, kBadSignature);
  const DerElement* tid = Find(fields, 0x80);
  const DerElement* otpk = Find(fields, 0x5F49);
  const DerElement* hashCc = Find(fields, 0x04);
  if (!tid || Bytes(tid->value.begin(), tid->value.end()) != s->transactionId) return Failed(c, kUnknownTransaction);
  if (!otpk) return Failed(c, kMissing);
  // The session holds only the matching ID, so the profile is looked up anew and may have been
  // removed since authenticateClient.
  auto it = c.model.profiles.find(s->matchingId);
  if (it == c.model.profiles.end()) return Failed(c, {"8.2.6", "3.8", "the profile is gone"});
  const Profile& p = it->second;
  if (!p.confirmationCode.empty()) {
    c.Check("hashCc");
    if (!hashCc) return Failed(c, {"8.2.7", "2.2", "confirmation code missing"});
    // The code is hashed, the 16 raw bytes of the transaction id are appended, and the result is
    // hashed again. The value therefore differs from session to session even with the same code.
    const Bytes expected = Sha256(Concat({Sha256(Text(p.confirmationCode)), s->transactionId}));
    if (Bytes(hashCc->value.begin(), hashCc->value.end()) != expected)
      return Failed(c, {"8.2.7", "3.8", "confirmation code refused"});
  }
  // The complete 5F49 element is passed on, tag and length included, because the package's
  // signature covers it in that form.
  const Bytes bpp = BoundProfilePackage(c.keys, *s, p, Whole(*otpk));
  Answer a;
  a.Header(nullptr);
  a.String("transactionId", changeTid ? std::string(32, 'F') : c.tid);
  changeTid = false;
  a.Binary("boundProfilePackage", bpp);
  return a.Text();
}

// Sorts a notification by its outer tag, BF37 or 30, and checks its signature in the way that kind
// allows. The outcome goes only into the log.
std::string HandleNotification(Context& c, const Request& r) {
  // handleNotification answers 204 whatever it holds; the log tells what
  // was found.
  Bytes pending;
  DerElement top;
  std::size_t pos = 0;
  std::vector<DerElement> parts;
  if (!r.BinaryMember("pendingNotification", pending) || !ReadDer(pending, pos, top) || pos != pending.size() ||
      !ReadDerList(top.value, parts) || parts.size() < 2) {
    c.Check("malformed");
    return {};
  }
  bool good = false;
  std::string what;
  if (top.tag == 0xBF37 && parts[0].tag == 0xBF27 && parts[1].tag == 0x5F37) {
    std::vector<DerElement> fields;
    ReadDerList(parts[0].value, fields);
    const DerElement* tid = Find(fields, 0x80);
    what = "pir";
    if (tid) {
      c.tid = ToHex(tid->value);
      // Looks into the map directly and not through FindSession, so a notification for an ended
      // session can still be verified. Without a matching session there is no certificate to check
      // with and the signature counts as bad.
      auto it = c.model.sessions.find(c.tid);
      if (it != c.model.sessions.end()) {
        auto cert = pki::CertFromDer(it->second.euiccCert);
        good = CheckSignature(cert.get(), Whole(parts[0]), Whole(parts[1]));
      }
    }
    const DerElement* result = Find(fields, 0xA2);
    if (result) {
      DerElement inner;
      std::size_t p = 0;
      if (ReadDer(result->value, p, inner)) what += inner.tag == 0xA0 ? " result=success" : " result=error";
    }
  } else if (top.tag == 0x30 && parts.size() == 4 && parts[0].tag == 0xBF2F && parts[1].tag == 0x5F37) {
    // This kind brings its own certificates, so it needs no session, but they must lead to our CI
    // before the signature counts.
    auto cert = pki::CertFromDer(Whole(parts[2]));
    auto eum = pki::CertFromDer(Whole(parts[3]));
    what = "other";
    good = cert && eum && pki::VerifyChain(c.keys.ci.get(), eum.get(), cert.get()) &&
           CheckSignature(cert.get(), Whole(parts[0]), Whole(parts[1]));
    std::vector<DerElement> meta;
    ReadDerList(parts[0].value, meta);
    if (const DerElement* seq = Find(meta, 0x80)) what += " seq=" + ToHex(seq->value);
  } else {
    what = "unknown";
  }
  // Gives log text such as "pir result=success signature=good".
  c.Check((what + (good ? " signature=good" : " signature=bad")).c_str());
  return {};
}

std::string CancelSession(Context& c, const Request& r) {
  Session* s = FindSession(c, r);
  c.Check("session");
  // The certificate is stored by a successful authenticateClient; before that there is nothing to
  // verify the cancellation with.
  if (!s || s->euiccCert.empty()) return Failed(c, kUnknownTransaction);
  Bytes response;
  DerElement top, result;
  std::size_t pos = 0;
  if (!r.BinaryMember("cancelSessionResponse", response) || !Single(response, 0xBF41, top) ||
      !ReadDer(top.value, pos, result) || result.tag != 0xA0)
    return Failed(c, kMissing);
  std::vector<DerElement> parts, fields;
  if (!ReadDerList(result.value, parts) || parts.size() != 2 || !ReadDerList(parts[0].value, fields))
    return Failed(c, kMissing);
  auto cert = pki::CertFromDer(s->euiccCert);
  c.Check("signature");
  if (!CheckSignature(cert.get(), Whole(parts[0]), Whole(parts[1])))
    return Failed(c, kBadSignature);
  const DerElement* reason = Find(fields, 0x81);
  // The reason is logged as a decimal number, or as a question mark when it is absent or not one
  // byte long.
  c.Check(("reason=" + (reason && reason->value.size() == 1 ? std::to_string(reason->value[0]) : "?")).c_str());
  // Set only once the signature has passed. The session stays in the map, but FindSession no
  // longer returns it.
  s->ended = true;
  Answer a;
  a.Header(nullptr);
  return a.Text();
}

}  // namespace

std::string ToBase64(const Bytes& bytes) {
  // Four characters for each group of up to three bytes, plus one for the terminating zero that
  // EVP_EncodeBlock writes. 16 bytes need 4 * 6 + 1 = 25, and the resize then drops the zero.
  std::string out(4 * ((bytes.size() + 2) / 3) + 1, '\0');
  const int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()), bytes.data(),
                                static_cast<int>(bytes.size()));
  out.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
  return out;
}

bool FromBase64(const std::string& text, Bytes& out) {
  out.clear();
  if (text.size() % 4 != 0) return false;
  // Each character is tested first because EVP_DecodeBlock skips surrounding white space by
  // itself. The sign = is accepted only in the last two places.
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char ch = text[i];
    const bool pad = ch == '=' && i + 2 >= text.size();
    if (!pad && !std::isalnum(static_cast<unsigned char>(ch)) && ch != '+' && ch != '/') return false;
  }
  if (text.empty()) return true;
  out.resize(text.size() / 4 * 3);
  const int n = EVP_DecodeBlock(out.data(), reinterpret_cast<const unsigned char*>(text.data()),
                                static_cast<int>(text.size()));
  if (n < 0) return false;
  // The decoder counts padding as zero bytes, so one byte is taken off for each =. "AQ==" decodes
  // to three bytes, of which the single 01 remains.
  std::size_t len = static_cast<std::size_t>(n);
  if (text.back() == '=') --len;
  if (text.size() >= 2 && text[text.size() - 2] == '=') --len;
  out.resize(len);
  return true;
}

// Loads everything first and tests once. The loaders give null both for a missing file and for one
// they cannot parse, so the message covers both cases.
bool ServerKeys::Load(const std::filesystem::path& folder, std::string& error) {
  ci = pki::LoadCert(pki::CertFile(folder, pki::kCi));
  smdpAuthKey = pki::LoadKey(pki::KeyFile(folder, pki::kSmdpAuth));
  smdpPbKey = pki::LoadKey(pki::KeyFile(folder, pki::kSmdpPb));
  smdsAuthKey = pki::LoadKey(pki::KeyFile(folder, pki::kSmdsAuth));
  untrustedAuthKey = pki::LoadKey(pki::KeyFile(folder, pki::kUntrustedAuth));
  smdpAuth = pki::LoadCert(pki::CertFile(folder, pki::kSmdpAuth));
  smdpPb = pki::LoadCert(pki::CertFile(folder, pki::kSmdpPb));
  smdsAuth = pki::LoadCert(pki::CertFile(folder, pki::kSmdsAuth));
  untrustedAuth = pki::LoadCert(pki::CertFile(folder, pki::kUntrustedAuth));
  if (!ci || !smdpAuthKey || !smdpPbKey || !smdsAuthKey || !untrustedAuthKey || !smdpAuth || !smdpPb || !smdsAuth ||
      !untrustedAuth) {
    error = "the chain in " + folder.string() + " is incomplete (make it with kt590-pki make)";
    return false;
  }
  return true;
}

// Runs one request: an ordered fault may answer at once, otherwise the body is parsed, the
// function is run and one log line is written.
Es9Reply HandleEs9(Model& model, const ServerKeys& keys, Server server, const std::string& function,
                   const std::string& body) {
  Es9Reply reply;
  std::optional<Fault> fault;
  Context c{model, keys, server, function, {}, {}};
  const std::string serverName = server == Server::kSmdp ? "smdp" : "smds";
  // Held until the return, so requests run one after another and the pointers into sessions and
  // profiles stay valid within a function.
  std::lock_guard lock(model.mu);
  fault = model.FaultFor(server, function);
  bool changeTid = fault && fault->kind == Fault::Kind::kTid;
  if (fault) {
    // The cases that return answer without looking at the request, so they work with any body. A
    // delay, like the kinds under default, lets the request go on to its function.
    switch (fault->kind) {
      case Fault::Kind::kHttp:
        reply.status = fault->httpCode;
        if (reply.status >= 300 && reply.status < 400) reply.location = "https://127.0.0.1:1/elsewhere";
        if (reply.status != 204) reply.body = "{}";
        model.Log(serverName + " " + function + " fault=http " + std::to_string(reply.status));
        return reply;
      case Fault::Kind::kNoBody:
        model.Log(serverName + " " + function + " fault=nobody");
        return reply;
      case Fault::Kind::kGarbage:
        reply.body = "<html>not json";
        model.Log(serverName + " " + function + " fault=garbage");
        return reply;
      case Fault::Kind::kExec: {
        Answer a;
        const Failure f{fault->subject, fault->reason, "ordered failure"};
        a.Header(&f);
        reply.body = a.Text();
        model.Log(serverName + " " + function + " fault=exec " + fault->subject + " " + fault->reason);
        return reply;
      }
      case Fault::Kind::kClose:
        reply.close = true;
        model.Log(serverName + " " + function + " fault=close");
        return reply;
      case Fault::Kind::kDelay:
        // The delay is only noted in the reply, not waited for here, where the model's lock is
        // held.
        reply.delayMs = fault->delayMs;
        break;
      default:
        break;
    }
  }
  const Request request(body);
  if (!request.valid()) {
    reply.status = 400;
    model.Log(serverName + " " + function + " answer=400 body is not a JSON object");
    return reply;
  }
  // Both servers offer the first two functions and only the SM-DP+ the other three; asked of the
  // SM-DS, those end in 404 like an unknown name.
  if (function == "initiateAuthentication") {
    reply.body = InitiateAuthentication(c, request);
  } else if (function == "authenticateClient") {
    reply.body = AuthenticateClient(c, request, changeTid);
  } else if (function == "getBoundProfilePackage" && server == Server::kSmdp) {
    reply.body = GetBoundProfilePackage(c, request, changeTid);
  } else if (function == "handleNotification" && server == Server::kSmdp) {
    reply.body = HandleNotification(c, request);
    reply.status = 204;
  } else if (function == "cancelSession" && server == Server::kSmdp) {
    reply.body = CancelSession(c, request);
  } else {
    reply.status = 404;
  }
  std::string answer = std::to_string(reply.status);
  // Looks for the status text that StatusHeader writes, quotes included, so refusals stand out in
  // the log although the HTTP status does not show them.
  if (reply.body.find("\"Failed\"") != std::string::npos) answer += " Failed";
  if (reply.status == 204 && !reply.body.empty()) {
    // handleNotification's malformed requests still answer Failed with 200.
    reply.status = 200;
    answer = "200 Failed";
  }
  // A dash stands for an empty transaction id or an empty list of checks, so the line keeps the
  // same fields for every function.
  model.Log(serverName + " " + function + " tid=" + (c.tid.empty() ? "-" : c.tid) + " checked=" +
            (c.checked.empty() ? "-" : c.checked) + " answer=" + answer);
  return reply;
}

}  // namespace sim::rsp
