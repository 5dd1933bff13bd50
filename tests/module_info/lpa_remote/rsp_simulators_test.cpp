// The simulated eUICC and rsp-sim together, with the test playing the part
// of the assistant: challenge, authentication, download preparation, package
// segments, the PIR and its delivery, checked on both sides.
#include <cjson/cJSON.h>
#include <gtest/gtest.h>
#include <openssl/sha.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "euicc/euicc.h"
#include "httpmedia_curl_transport.h"
#include "pki/pki.h"
#include "chain_and_servers.h"
#include "rsp/client/rsp_process.h"
#include "rsp/es9_functions.h"

namespace pki = sim::pki;
using sim::Bytes;
using sim::DerElement;

namespace {

using Clock = std::chrono::steady_clock;

// One DER element with its length worked out from the value: tag 80 with the byte C8 gives 80 01
// C8. Nested calls build a structure from the inside out, so no length is written by hand.
Bytes Tlv(std::uint32_t tag, std::span<const std::uint8_t> value) {
  Bytes out;
  sim::WriteDer(out, tag, value);
  return out;
}
// An empty part adds nothing. PrepareAndGetPackage relies on this to leave out the confirmation
// code hash.
Bytes Cat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}
Bytes Text(const std::string& s) { return Bytes(s.begin(), s.end()); }

// An element with its own copy of the value.
struct El {
  std::uint32_t tag;
  Bytes value;
};

// The elements of an element's value, by position.
std::vector<El> Inner(std::span<const std::uint8_t> bytes) {
  // Takes off one outer header and lists the children. Input that does not parse is recorded as a
  // failure and the function still returns, so callers reach for children with at(), which throws
  // when one is missing.
  DerElement top;
  std::size_t pos = 0;
  std::vector<DerElement> list;
  if (!sim::ReadDer(bytes, pos, top) || !sim::ReadDerList(top.value, list)) ADD_FAILURE() << sim::ToHex(bytes);
  std::vector<El> out;
  // The values are copied because callers often pass a temporary, such as the result of Es10,
  // which is gone once the call's statement ends.
  for (const auto& e : list) out.push_back({e.tag, Bytes(e.value.begin(), e.value.end())});
  return out;
}
// Puts the header back in front of a value. Inner expects a whole element, so going one level
// deeper is written as Inner(WholeOf(e)).
Bytes WholeOf(const El& e) { return Tlv(e.tag, e.value); }
Bytes WholeOf(const DerElement& e) { return Tlv(e.tag, e.value); }

// The test carries the data between a card object in this process and the rsp-sim process.
// Initiate joins the card's challenge to the server's signed answer, PrepareAndGetPackage takes
// that as far as the package, Segments cuts it up and Load feeds it to the card. The card is new
// for each test, while the server is shared by the suite.
class RspSimulators : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { StartChainAndServers("rsp-sims", dir_, rsp_); }
  static void TearDownTestSuite() { StopChainAndServers(dir_, rsp_); }
  void SetUp() override {
    std::string error;
    ASSERT_TRUE(card_.LoadPki(*dir_, error)) << error;
    card_.SetSwitchTime(std::chrono::milliseconds(0));
    card_.SwitchPath(1, Clock::now());
    session_ = card_.OpenSession(sim::Euicc::IsdrAid(), Clock::now());
    ASSERT_GE(session_, 0);
    // The session id serves to find the channel; Es10 addresses its APDUs to the channel.
    channel_ = card_.SessionChannel(session_, Clock::now());
    handle_ = httpsTransportNewHandle();
    // The server keeps its orders from one test to the next, so the known state is set before each
    // test. The profiles are cleared here ahead of the two that are added below.
    for (const char* order : {"profile clear", "log clear", "cert auth good", "ci known", "sign address"})
      ASSERT_EQ(rsp_->Order(order), "ok") << order;
    // The size decides how many 86 segments a package has, and
    // PackageFaultsGiveAnErrorPirOrAnEarlyOne relies on the resulting nine segments.
    ASSERT_EQ(rsp_->Order("profile add MID-1 iccid=89049032000000000011 name=Downloaded spn=KT class=2 size=3"), "ok");
    // The one profile with a confirmation code; its download has to pass the code to
    // PrepareAndGetPackage.
    ASSERT_EQ(rsp_->Order("profile add MID-CC iccid=89049032000000000022 name=Coded cc=1234"), "ok");
  }
  void TearDown() override { httpsTransportDeleteHandle(handle_); }

  // One request through STORE DATA and GET RESPONSE; the response data, with
  // the last status word in `sw`.
  Bytes Es10(const Bytes& request, std::uint16_t* swOut = nullptr) {
    std::uint16_t sw = 0;
    Bytes data;
    // The test on block lets an empty request still go out as one empty block. Otherwise the loop
    // ends at the break after the last block.
    for (std::size_t pos = 0, block = 0; pos < request.size() || block == 0; ++block) {
      // A request of 600 bytes goes as 255, 255 and 90 bytes, with P1 11, 11 and 91 and block
      // numbers 0, 1 and 2.
      const std::size_t n = std::min<std::size_t>(255, request.size() - pos);
      const bool last = pos + n == request.size();
      Bytes apdu = {0x80, 0xE2, static_cast<std::uint8_t>(last ? 0x91 : 0x11), static_cast<std::uint8_t>(block),
                    static_cast<std::uint8_t>(n)};
      apdu.insert(apdu.end(), request.begin() + pos, request.begin() + pos + n);
      pos += n;
      Bytes answer = card_.TransmitOnChannel(channel_, apdu, Clock::now());
      // The last two bytes of an answer are the status word, high byte first. The shift binds
      // tighter than the or, so no further brackets are needed.
      sw = static_cast<std::uint16_t>(answer[answer.size() - 2] << 8 | answer.back());
      // The last block's status is left for the loop below, as it may announce response data; the
      // blocks before it must give plain 9000.
      if (last) break;
      EXPECT_EQ(sw, 0x9000);
    }
    // 61xx means that xx more bytes are waiting, and xx goes back as the length to fetch: 6110
    // asks for 16 bytes. A long response repeats this until another status word comes.
    while ((sw >> 8) == 0x61) {
      const Bytes get = {0x00, 0xC0, 0x00, 0x00, static_cast<std::uint8_t>(sw & 0xFF)};
      Bytes answer = card_.TransmitOnChannel(channel_, get, Clock::now());
      sw = static_cast<std::uint16_t>(answer[answer.size() - 2] << 8 | answer.back());
      data.insert(data.end(), answer.begin(), answer.end() - 2);
    }
    // The final status is not checked here, so a caller that depends on it has to pass swOut.
    if (swOut) *swOut = sw;
    return data;
  }

  // A POST to the SM-DP+; the parsed JSON answer (null without one).
  cJSON* Post(const std::string& function, cJSON* body) {
    char* text = cJSON_PrintUnformatted(body);
    // Post takes over body and deletes it once it is printed; a caller must not touch it
    // afterwards. The returned JSON belongs to the caller in turn.
    cJSON_Delete(body);
    const std::string url = "https://" + rsp_->smdpAddress() + "/gsma/rsp2/es9plus/" + function;
    const std::string ca = pki::CertFile(*dir_, pki::kCi).string();
    HttpsTransportRequest r{ca.c_str(), url.c_str(), text, 5, 10, std::malloc, std::free};
    HttpsTransportResult result{};
    EXPECT_TRUE(httpsTransportPost(handle_, &r, &result)) << result.error;
    cJSON_free(text);
    lastStatus_ = result.status;
    // An answer without a body, such as the 204 to handleNotification, gives null. Str and Status
    // accept that, because the cJSON lookups return null for a null object.
    cJSON* json = result.body ? cJSON_Parse(result.body) : nullptr;
    std::free(result.body);
    return json;
  }
  // A missing member and one that is not a string both come back as an empty string.
  static std::string Str(cJSON* json, const char* name) {
    const cJSON* item = cJSON_GetObjectItemCaseSensitive(json, name);
    return cJSON_IsString(item) ? item->valuestring : "";
  }
  static Bytes Bin(cJSON* json, const char* name) {
    Bytes out;
    EXPECT_TRUE(sim::rsp::FromBase64(Str(json, name), out)) << name;
    return out;
  }
  static std::string Status(cJSON* json) {
    const cJSON* h = cJSON_GetObjectItemCaseSensitive(json, "header");
    const cJSON* f = cJSON_GetObjectItemCaseSensitive(h, "functionExecutionStatus");
    const cJSON* s = cJSON_GetObjectItemCaseSensitive(f, "status");
    return cJSON_IsString(s) ? s->valuestring : "";
  }

  // The challenge and initiateAuthentication; the server's answer.
  cJSON* Initiate() {
    // The challenge is fetched first and kept by the card: the server signs it, and
    // AuthenticateServer is refused if the card has made a new one since.
    const auto challenge = Inner(Es10({0xBF, 0x2E, 0x00}));
    const Bytes info1 = Es10({0xBF, 0x20, 0x00});
    cJSON* body = cJSON_CreateObject();
    // The challenge is sent as the bare value of the first child, whereas euiccInfo1 goes with its
    // BF20 header still on.
    cJSON_AddStringToObject(body, "euiccChallenge", sim::rsp::ToBase64(Bytes(challenge.at(0).value.begin(), challenge.at(0).value.end())).c_str());
    cJSON_AddStringToObject(body, "euiccInfo1", sim::rsp::ToBase64(info1).c_str());
    cJSON_AddStringToObject(body, "smdpAddress", rsp_->smdpAddress().c_str());
    return Post("initiateAuthentication", body);
  }
  static Bytes Ctx(const std::string& matchingId) {
    const Bytes deviceInfo = Tlv(0xA1, Cat({Tlv(0x80, Bytes{0x35, 0x29, 0x06, 0x11}), Tlv(0xA1, {})}));
    return Tlv(0xA0, Cat({Tlv(0x80, Text(matchingId)), deviceInfo}));
  }
  Bytes AuthenticateServerRequest(cJSON* init, const std::string& matchingId) {
    // The four server fields are already complete DER elements once decoded, so they are joined as
    // they are. Their order is part of the request, and the context with the matching id comes
    // last.
    return Tlv(0xBF38, Cat({Bin(init, "serverSigned1"), Bin(init, "serverSignature1"), Bin(init, "euiccCiPKIdToBeUsed"),
                            Bin(init, "serverCertificate"), Ctx(matchingId)}));
  }
  cJSON* AuthenticateClient(const std::string& tid, const Bytes& response) {
    cJSON* body = cJSON_CreateObject();
    cJSON_AddStringToObject(body, "transactionId", tid.c_str());
    cJSON_AddStringToObject(body, "authenticateServerResponse", sim::rsp::ToBase64(response).c_str());
    return Post("authenticateClient", body);
  }

  // The package in the card's segments.
  static std::vector<Bytes> Segments(const Bytes& bpp) {
    std::vector<Bytes> out;
    const auto parts = Inner(bpp);
    DerElement top;
    std::size_t pos = 0;
    sim::ReadDer(bpp, pos, top);
    // What is not value is header: a 3000-byte package with a value of 2995 bytes has a header of
    // 5. This holds as long as nothing follows the outer element.
    const std::size_t headerLen = bpp.size() - top.value.size();
    // The first segment is the outer header together with the first child, so its length field
    // already covers bytes that arrive in later segments.
    out.push_back(Cat({Bytes(bpp.begin(), bpp.begin() + headerLen), WholeOf(parts.at(0))}));
    for (std::size_t i = 1; i < parts.size(); ++i) {
      const Bytes whole = WholeOf(parts[i]);
      // A0 and A2 travel whole. The other parts, A1 and A3, are split into their bare header and
      // then one segment for each child.
      if (parts[i].tag == 0xA0 || parts[i].tag == 0xA2) {
        out.push_back(whole);
        continue;
      }
      // Cutting the value off the end leaves tag and length, whose length still announces the
      // children sent next.
      out.push_back(Bytes(whole.begin(), whole.end() - parts[i].value.size()));
      std::vector<DerElement> inner;
      sim::ReadDerList(parts[i].value, inner);
      for (const auto& e : inner) out.push_back(WholeOf(e));
    }
    return out;
  }

  // The whole download up to the package; the package.
  Bytes PrepareAndGetPackage(const std::string& matchingId, const std::string* code, std::string* tidOut = nullptr) {
    cJSON* init = Initiate();
    // This id ties the later requests to the same server transaction, and its bytes also go into
    // the confirmation code hash.
    const std::string tid = Str(init, "transactionId");
    const Bytes auth = Es10(AuthenticateServerRequest(init, matchingId));
    cJSON_Delete(init);
    cJSON* client = AuthenticateClient(tid, auth);
    EXPECT_EQ(Status(client), "Executed-Success") << rsp_->Order("log");
    Bytes hash;
    if (code) {
      // The hash is SHA-256 over the SHA-256 of the code followed by the transaction id. The id is
      // decoded from hex first, since its bytes are hashed and not its characters. For "1234" the
      // inner hash covers 4 bytes and the outer one 32 plus the length of the id.
      Bytes tidBytes;
      sim::FromHex(tid, tidBytes);
      Bytes inner(32), outer(32);
      SHA256(reinterpret_cast<const unsigned char*>(code->data()), code->size(), inner.data());
      const Bytes joined = Cat({inner, tidBytes});
      SHA256(joined.data(), joined.size(), outer.data());
      hash = Tlv(0x04, outer);
    }
    // The hash has its place between signature and certificate. Without a code it is empty, and
    // the field is absent from the request rather than present with no content.
    const Bytes prepare =
        Tlv(0xBF21, Cat({Bin(client, "smdpSigned2"), Bin(client, "smdpSignature2"), hash, Bin(client, "smdpCertificate")}));
    cJSON_Delete(client);
    const Bytes prepared = Es10(prepare);
    cJSON* body = cJSON_CreateObject();
    cJSON_AddStringToObject(body, "transactionId", tid.c_str());
    cJSON_AddStringToObject(body, "prepareDownloadResponse", sim::rsp::ToBase64(prepared).c_str());
    cJSON* bppAnswer = Post("getBoundProfilePackage", body);
    EXPECT_EQ(Status(bppAnswer), "Executed-Success") << rsp_->Order("log");
    const Bytes bpp = Bin(bppAnswer, "boundProfilePackage");
    cJSON_Delete(bppAnswer);
    if (tidOut) *tidOut = tid;
    return bpp;
  }

  // Loads the segments; the PIR and the index of the segment that gave it.
  Bytes Load(const std::vector<Bytes>& segments, std::size_t* at = nullptr) {
    // Stops at the first segment that gives data, even if others follow, so a caller can tell from
    // the index how early the PIR came. If no segment answers, the result is empty and at keeps
    // its value.
    for (std::size_t i = 0; i < segments.size(); ++i) {
      std::uint16_t sw = 0;
      Bytes answer = Es10(segments[i], &sw);
      // The status is 9000 for a failed installation too; the error is reported inside the PIR.
      EXPECT_EQ(sw, 0x9000) << i;
      if (!answer.empty()) {
        if (at) *at = i;
        return answer;
      }
    }
    return {};
  }

  static std::filesystem::path* dir_;
  static sim::rsp::RspProcess* rsp_;
  sim::Euicc card_;
  int session_ = -1, channel_ = -1;
  void* handle_ = nullptr;
  int lastStatus_ = 0;
};
std::filesystem::path* RspSimulators::dir_ = nullptr;
sim::rsp::RspProcess* RspSimulators::rsp_ = nullptr;

TEST_F(RspSimulators, AProfileDownloadsInstallsAndItsPirIsDelivered) {
  card_.SetProfiles({});
  const std::string code = "1234";
  for (const char* matchingId : {"MID-1", "MID-CC"}) {
    // Emptied in each round, so the count of one below belongs to this download and the name
    // checked after the loop to the second.
    card_.SetProfiles({});
    const Bytes bpp = PrepareAndGetPackage(matchingId, std::string(matchingId) == "MID-CC" ? &code : nullptr);
    const auto segments = Segments(bpp);
    std::size_t at = 0;
    const Bytes pir = Load(segments, &at);
    // A PIR before the last segment would mean that the card ended the load early.
    ASSERT_EQ(at, segments.size() - 1) << "the PIR comes with the last segment";
    ASSERT_EQ(pir.at(0), 0xBF);
    ASSERT_EQ(pir.at(1), 0x37);
    ASSERT_EQ(card_.profiles().size(), 1u);
    EXPECT_EQ(card_.profiles()[0].state, sim::kProfileDisabled);

    // The install notification is listed, fetched, delivered and removed.
    const auto listed = Inner(Es10({0xBF, 0x28, 0x00}));
    // Each step goes one level down: the answer holds a list, the list holds one entry, and the
    // entry's first field is the sequence number.
    const auto entries = Inner(WholeOf(listed.at(0)));
    ASSERT_EQ(entries.size(), 1u);
    const auto meta = Inner(WholeOf(entries[0]));
    // Kept as the card encoded it, so the fetch and the removal name exactly the number that was
    // listed.
    const Bytes seq(meta.at(0).value.begin(), meta.at(0).value.end());
    const Bytes fetched = Es10(Tlv(0xBF2B, Tlv(0xA0, Tlv(0x80, seq))));
    const auto fetchedList = Inner(WholeOf(Inner(fetched).at(0)));
    EXPECT_EQ(WholeOf(Inner(fetched).at(0)).size() > 0, true);
    rsp_->Order("log clear");
    // What is delivered is the PIR that came out of Load, not the copy fetched by sequence number.
    cJSON* body = cJSON_CreateObject();
    cJSON_AddStringToObject(body, "pendingNotification", sim::rsp::ToBase64(pir).c_str());
    EXPECT_EQ(Post("handleNotification", body), nullptr);
    EXPECT_EQ(lastStatus_, 204);
    EXPECT_NE(rsp_->Order("log").find("pir result=success signature=good"), std::string::npos) << rsp_->Order("log");
    // The first removal answers 0 and the same request again answers 1, as the entry is gone by
    // then. The next round depends on this, because it expects a list of one.
    EXPECT_EQ(Es10(Tlv(0xBF30, Tlv(0x80, seq))), Tlv(0xBF30, Tlv(0x80, Bytes{0})));
    EXPECT_EQ(Es10(Tlv(0xBF30, Tlv(0x80, seq))), Tlv(0xBF30, Tlv(0x80, Bytes{1})));
    (void)fetchedList;
  }
  const std::string names(card_.profiles()[0].name.begin(), card_.profiles()[0].name.end());
  EXPECT_EQ(names, "Coded");
}

TEST_F(RspSimulators, TheCardRefusesServersItCannotTrust) {
  // The first row changes nothing and must succeed; each of the others changes one thing, so its
  // code can be put down to that change.
  struct Case {
    const char* order;    // given before initiateAuthentication
    bool newChallenge;    // a new challenge before AuthenticateServer
    bool tamper;          // one byte of serverSigned1 changed
    int code;             // the A1 code; 0: success
  } cases[] = {
      {nullptr, false, false, 0},         {nullptr, false, true, 2}, {"ci unknown", false, false, 7},
      {"cert auth untrusted", false, false, 1}, {nullptr, true, false, 6},
  };
  for (const auto& c : cases) {
    // The rows' orders stay in force on the server, so both settings are put back before the next
    // order is given.
    rsp_->Order("ci known");
    rsp_->Order("cert auth good");
    if (c.order) {
      ASSERT_EQ(rsp_->Order(c.order), "ok");
    }
    cJSON* init = Initiate();
    Bytes request = AuthenticateServerRequest(init, "MID-1");
    cJSON_Delete(init);
    // The flip hits a value byte, not a tag or a length, so the request still parses and the card
    // gets as far as the signature, which no longer fits.
    if (c.tamper) request[12] ^= 0x01;  // inside the transaction id of serverSigned1
    // Comes after the server has signed the earlier challenge, so the signatures are good but the
    // signed challenge is no longer the card's current one.
    if (c.newChallenge) Es10({0xBF, 0x2E, 0x00});
    const auto answer = Inner(Es10(request));
    ASSERT_FALSE(answer.empty());
    if (c.code == 0) {
      EXPECT_EQ(answer[0].tag, 0xA0u);
      continue;
    }
    ASSERT_EQ(answer[0].tag, 0xA1u) << (c.order ? c.order : "");
    std::vector<DerElement> fields;
    sim::ReadDerList(answer[0].value, fields);
    ASSERT_EQ(fields.size(), 2u);
    // The error holds two fields and the code is the second. Both sides are turned into hex so
    // that a mismatch prints readably.
    EXPECT_EQ(sim::ToHex(fields[1].value), sim::ToHex(Bytes{static_cast<std::uint8_t>(c.code)}))
        << (c.order ? c.order : "");
  }
}

TEST_F(RspSimulators, PackageFaultsGiveAnErrorPirOrAnEarlyOne) {
  struct Case {
    const char* pirError;
    int pirEarly;
    // Counted from 0: BF23 is 0, A0 is 1, the A1 header 2, the 88 3, the A3 header 4 and the 86
    // segments 5 to 8. So "88:1" ends at 3, and "86:2", the second 86, at 5 + 1 = 6.
    std::size_t at;  // the segment that answers with the PIR
    // The last row also stops at 6, but with a success: an early PIR still reports an installed
    // profile, unlike an error at the same segment.
    bool success;
  } cases[] = {
      {"", 0, 8, true}, {"bf23", 0, 0, false}, {"a0", 0, 1, false}, {"88:1", 0, 3, false},
      {"86:2", 0, 6, false}, {"", 2, 6, true},
  };
  for (const auto& c : cases) {
    card_.SetProfiles({});
    // Both settings are given in each round, so the fault of one row does not reach the next.
    ASSERT_TRUE(card_.rsp().SetPirError(c.pirError));
    card_.rsp().SetPirEarly(c.pirEarly);
    const auto segments = Segments(PrepareAndGetPackage("MID-1", nullptr));
    // BF23, A0, the A1 header, one 88, the A3 header, four 86 for 3 KiB.
    ASSERT_EQ(segments.size(), 9u);
    std::size_t at = 0;
    const Bytes pir = Load(segments, &at);
    EXPECT_EQ(at, c.at) << c.pirError << c.pirEarly;
    // The result is in the last field of the PIR's first child, whose own first child is tagged A0
    // for success and A1 for an error.
    const auto body = Inner(WholeOf(Inner(pir).at(0)));
    const auto result = Inner(WholeOf(body.back()));
    EXPECT_EQ(result.at(0).tag, c.success ? 0xA0u : 0xA1u) << c.pirError;
    EXPECT_EQ(card_.profiles().size(), c.success ? 1u : 0u) << c.pirError;
    // After the PIR the load is over: a further segment is out of order.
    if (at + 1 < segments.size()) {
      std::uint16_t sw = 0;
      Es10(segments[at + 1], &sw);
      EXPECT_EQ(sw, 0x6A80);
    }
  }
  // The numbering of the 86 segments starts at 1, so 0 is refused when the fault is set and not
  // later during a load.
  EXPECT_FALSE(card_.rsp().SetPirError("86:0"));
  EXPECT_FALSE(card_.rsp().SetPirError("a4"));
}

TEST_F(RspSimulators, SequenceNumbersAreDerIntegers) {
  struct Case {
    std::int64_t n;
    const char* hex;
  } cases[] = {{1, "01"}, {127, "7F"}, {128, "0080"}, {200, "00C8"}, {255, "00FF"}, {256, "0100"}, {32768, "008000"}};
  for (const auto& c : cases) {
    EXPECT_EQ(sim::ToHex(sim::SequenceBytes(c.n)), c.hex);
    std::int64_t back = 0;
    Bytes b;
    sim::FromHex(c.hex, b);
    // The way back is checked as well, so writer and reader agree on the leading 00: 200 becomes
    // 00C8 and is read as 200 again.
    EXPECT_TRUE(sim::ReadSequence(b, back));
    EXPECT_EQ(back, c.n);
  }
  std::int64_t n = 0;
  // 80 and C8 have the top bit set and would be negative. 0001 carries a 00 that is not needed,
  // and 0000 is zero with one byte too many.
  for (const char* bad : {"", "80", "C8", "0001", "0000"}) {
    Bytes b;
    sim::FromHex(bad, b);
    EXPECT_FALSE(sim::ReadSequence(b, n)) << bad;
  }
  // Fetched and removed by their two-byte form; the one-byte form is another number.
  card_.rsp().AddNotification({200, sim::EuiccRsp::kEnable, "smdp.example", {}, {}});
  // The single byte C8 matches nothing although 200 is stored: the answer is the 81 form, while 00
  // C8 below finds the notification and gives A0.
  EXPECT_EQ(Inner(Es10(Tlv(0xBF2B, Tlv(0xA0, Tlv(0x80, Bytes{0xC8}))))).at(0).tag, 0x81u);
  EXPECT_EQ(Inner(Es10(Tlv(0xBF2B, Tlv(0xA0, Tlv(0x80, Bytes{0x00, 0xC8}))))).at(0).tag, 0xA0u);
  EXPECT_EQ(Es10(Tlv(0xBF30, Tlv(0x80, Bytes{0x00, 0xC8}))), Tlv(0xBF30, Tlv(0x80, Bytes{0})));
  EXPECT_TRUE(card_.rsp().notifications().empty());
}

}  // namespace
