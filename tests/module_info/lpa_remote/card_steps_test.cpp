// The card steps of remote provisioning against the simulated eUICC as the
// scripted card: activation codes and the confirmation-code hash, the
// configured addresses, CancelSession and PrepareDownload's request bounds,
// the rules table's size, and the package checks and segment headers.
#include <gtest/gtest.h>
#include <openssl/sha.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/lpa_activation_code.h"
#include "core/lpa_api.h"
#include "core/lpa_bpp.h"
#include "core/lpa_error.h"
#include "core/lpa_es10b.h"
#include "core/lpa_manager.h"
#include "core/lpa_rsp_errors.h"
#include "scripted_card.h"
#include "support/scratch_folder.h"

namespace {

using lpa_test::Card;
using sim::Bytes;

// Runs the card steps without the module or AT layers: Card() stands in for the reader and the
// eUICC. It is shared between tests, hence the reset before initialization and again after
// shutdown. Tests script its state or answers, run a step, and check the error code and the logged
// requests.
class LpaCardSteps : public ::testing::Test {
 protected:
  void SetUp() override {
    Card().Reset();
    ASSERT_TRUE(lpaInitialize(scratch.path().c_str()));
    lpaGetErrorCode();
  }
  void TearDown() override {
    lpaUninitialize();
    Card().Reset();
  }
  // The ES10 requests the card received since the last Mark().
  void Mark() { mark_ = Card().euicc.log().size(); }
  // Keeps log entries from mark_ on whose request starts with BF; connecting and selecting
  // therefore do not show up. The mark stays where it is, so repeated calls give the same requests
  // until the next Mark().
  std::vector<std::string> Requests() {
    std::vector<std::string> out;
    const auto& log = Card().euicc.log();
    for (std::size_t i = mark_; i < log.size(); ++i)
      if (!log[i].request.empty() && log[i].request.rfind("BF", 0) == 0) out.push_back(log[i].request);
    return out;
  }
  std::size_t mark_ = 0;
  // Runs card steps inside an open card connection, as the exports do.
  template <typename F>
  bool WithCard(F f) {
    // False means either that the connection failed, in which case f never ran, or that f itself
    // returned false. Once connected, the card is released whatever f returns.
    if (!_lpaManagerConnectReaderAndSelectISDR()) return false;
    const bool ok = f();
    _lpaManagerUnselectISDRAndDisconnectReader();
    return ok;
  }
  testing_support::ScratchFolder scratch;
};

TEST_F(LpaCardSteps, ActivationCodesAsATable) {
  // The fields between the "$" signs are version, address, matching ID, OID and confirmation-code
  // flag. Matching ID and OID may be empty, but a flag field that is present must be "1": "$$2"
  // and a bare "$$" are refused. The refused OIDs begin with 3 or 12, where a first arc ends at 2,
  // or contain a letter.
  struct Case {
    const char* code;
    bool ok;
    const char* address;
    const char* matchingId;
    const char* oid;
    const char* cc;
  } cases[] = {
      {"1$smdp.example$", true, "smdp.example", "", "", ""},
      {"1$smdp.example$MID$1.3.6.1.4.1$1", true, "smdp.example", "MID", "1.3.6.1.4.1", "1"},
      {"1$smdp.example$MID$$1", true, "smdp.example", "MID", "", "1"},
      {"1$a$b$c$d$e", false, "", "", "", ""},     // five "$"
      {"2$smdp.example$MID", false, "", "", "", ""},
      {"1$$MID", false, "", "", "", ""},          // empty address
      {"1$smdp.example$MID$3.1", false, "", "", "", ""},
      {"1$smdp.example$MID$12.3", false, "", "", "", ""},
      {"1$smdp.example$MID$1.a.3", false, "", "", "", ""},
      {"1$smdp.example$MID$$2", false, "", "", "", ""},
      {"1$smdp.example$MID$$", false, "", "", "", ""},
      {"1$x", false, "", "", "", ""},             // too short, one "$"
  };
  for (const auto& c : cases) {
    LpaActivationCode parsed{};
    lpaGetErrorCode();
    EXPECT_EQ(_parseActivationCode(c.code, &parsed), c.ok) << c.code;
    EXPECT_EQ(lpaGetErrorCode(), c.ok ? 0 : int32_t{LPA_ERROR_INVALID_ACTIVATION_CODE}) << c.code;
    if (!c.ok) continue;
    EXPECT_STREQ(parsed.smdpAddress, c.address);
    EXPECT_STREQ(parsed.matchingId, c.matchingId);
    EXPECT_STREQ(parsed.oid, c.oid);
    EXPECT_STREQ(parsed.ccRequired, c.cc);
  }
  // An address of 128 characters does not fit.
  LpaActivationCode parsed{};
  EXPECT_FALSE(_parseActivationCode(("1$" + std::string(128, 'a') + "$MID").c_str(), &parsed));
}

TEST_F(LpaCardSteps, TheConfirmationCodeHashIsTheDoubleDigest) {
  const std::string code = "1234", tid = "0123456789abcdef0123456789ABCDEF";
  unsigned char inner[48], outer[32];
  // The first digest fills bytes 0 to 31 of inner, the transaction ID's 16 bytes go to 32 to 47,
  // and the second digest runs over all 48. The ID is decoded from hex first, and its mixed case
  // shows that small and capital digits are equal.
  SHA256(reinterpret_cast<const unsigned char*>(code.data()), code.size(), inner);
  const unsigned char tidBytes[16] = {0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF,
                                      0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF};
  std::memcpy(inner + 32, tidBytes, 16);
  SHA256(inner, 48, outer);
  char expected[65];
  // Each call writes two digits and a terminator that the next call overwrites; the last
  // terminator lands at index 64, hence the 65 characters.
  for (int i = 0; i < 32; ++i) std::snprintf(expected + 2 * i, 3, "%02X", outer[i]);
  char out[65] = {};
  ASSERT_TRUE(_computeConfirmationCodeHash(code.c_str(), 4, tid.c_str(), out));
  EXPECT_STREQ(out, expected);
  for (const char* bad : {"0123456789ABCDEF0123456789ABCDE", "0123456789ABCDEF0123456789ABCDEF0",
                          "0123456789ABCDEF0123456789ABCDEG"})
    EXPECT_FALSE(_computeConfirmationCodeHash(code.c_str(), 4, bad, out)) << bad;
  EXPECT_FALSE(_computeConfirmationCodeHash("", 0, tid.c_str(), out));
  // The refusals above record no error code, so a caller has to go by the return value.
  EXPECT_EQ(lpaGetErrorCode(), 0);
}

TEST_F(LpaCardSteps, ConfiguredAddressesThroughTheExports) {
  Card().euicc.SetProfiles({});
  Card().euicc.rsp().SetDefaultDp(std::nullopt);
  LpaServerAddress address{};
  ASSERT_TRUE(lpaGetSMDPAddress(&address));
  EXPECT_EQ(address.length, 0u);  // none configured: success, empty
  ASSERT_TRUE(lpaSetDefaultSMDPAddress("smdp.example:8443"));
  address = {};
  ASSERT_TRUE(lpaGetSMDPAddress(&address));
  EXPECT_EQ(std::string(address.address, address.length), "smdp.example:8443");
  address = {};
  ASSERT_TRUE(lpaGetSMDSAddress(&address));
  EXPECT_EQ(std::string(address.address, address.length), "smds.kt590.test");
  // A missing root SM-DS address is an error, whereas a missing default SM-DP+ address above was a
  // success with length 0.
  Card().euicc.rsp().SetRootDs(std::nullopt);
  address = {};
  EXPECT_FALSE(lpaGetSMDSAddress(&address));
  EXPECT_EQ(lpaGetErrorCode(), int32_t{LPA_ERROR_INVALID_GET_SMDS_ADDRESS});
  // The card's result 7F to SetDefaultDpAddress.
  Card().euicc.SetResponse({0xBF, 0x3F}, {0xBF, 0x3F, 0x03, 0x80, 0x01, 0x7F});
  EXPECT_FALSE(lpaSetDefaultSMDPAddress("other.example"));
  EXPECT_EQ(lpaGetErrorCode(), int32_t{LPA_ERROR_INVALID_SET_DEFAULT_SMDP_ADDRESS});
  // The scripted 7F answer gave a different code, so INVALID_PARAMETER shows that the length was
  // refused before the card's result counted.
  EXPECT_FALSE(lpaSetDefaultSMDPAddress(std::string(128, 'a').c_str()));
  EXPECT_EQ(lpaGetErrorCode(), int32_t{LPA_ERROR_INVALID_PARAMETER});
}

TEST_F(LpaCardSteps, RequestsRefusedOrShapedBeforeTheCardSeesThem) {
  CancelSessionResponse response{};
  const std::string tid32 = "0123456789ABCDEF0123456789ABCDEF";
  // Reasons 6 and 126 are refused while 1 and 127 go out. An ID of 30 digits is too short; of 34
  // digits the first 32 are sent. Length 15 hex is 21 bytes: 18 for the ID element and 3 for the
  // reason.
  struct Case {
    const char* tid;
    int32_t reason;
    const char* sent;  // the request the card got; nullptr: none
  } cases[] = {
      {tid32.c_str(), 6, nullptr},
      {tid32.c_str(), 126, nullptr},
      {tid32.c_str(), 127, "BF411580100123456789ABCDEF0123456789ABCDEF81017F"},
      {"0123456789ABCDEF0123456789ABCDEF01", 1, "BF411580100123456789ABCDEF0123456789ABCDEF810101"},
      {"0123456789ABCDEF0123456789ABCD", 1, nullptr},
  };
  for (const auto& c : cases) {
    Mark();
    WithCard([&] { return lpaManagerES10b_CancelSession(c.tid, c.reason, &response); });
    const auto requests = Requests();
    if (!c.sent) {
      EXPECT_TRUE(requests.empty()) << c.reason;
    } else {
      ASSERT_EQ(requests.size(), 1u) << c.reason;
      EXPECT_EQ(requests[0], c.sent);
    }
  }

  // PrepareDownload: a 63-character hash is left out, a 64-character one
  // with a character that is no hex digit stops before any command.
  const Bytes signed2 = {0x30, 0x06, 0x80, 0x01, 0x01, 0x01, 0x01, 0x00};
  Bytes sig = {0x5F, 0x37, 0x01, 0x00}, cert = {0x30, 0x01, 0x00};
  LpaServerData data{};
  // data borrows the bytes of the local vectors, so they must outlive the calls below and are not
  // released through data.
  data._smdpSigned2 = {const_cast<std::uint8_t*>(signed2.data()), static_cast<std::uint32_t>(signed2.size())};
  data._smdpSignature2 = {sig.data(), static_cast<std::uint32_t>(sig.size())};
  data._smdpCertificate = {cert.data(), static_cast<std::uint32_t>(cert.size())};
  HexBase64Pair out{};
  Mark();
  WithCard([&] { return lpaManagerES10b_PrepareDownload(&data, std::string(63, 'A').c_str(), &out); });
  ASSERT_EQ(Requests().size(), 1u);
  // The parts follow one another unchanged: 8 + 4 + 3 = 15 bytes, hence the length 0F. A hash
  // would have made it longer.
  EXPECT_EQ(Requests()[0], "BF210F" "3006800101010100" "5F370100" "300100");
  Mark();
  EXPECT_FALSE(WithCard([&] { return lpaManagerES10b_PrepareDownload(&data, (std::string(63, 'A') + "G").c_str(), &out); }));
  EXPECT_TRUE(Requests().empty());
  lpaFreeHexBase64Pair(&out);

  // A rules table of 4 bytes is refused.
  Card().euicc.SetResponse({0xBF, 0x43}, {0xBF, 0x43, 0x01, 0x00});
  RawDataObject* rat = nullptr;
  // Drops the code left by the refused PrepareDownload, so that the check below sees the one from
  // GetRAT.
  lpaGetErrorCode();
  EXPECT_FALSE(WithCard([&] { return lpaManagerES10b_GetRAT(&rat); }));
  EXPECT_EQ(lpaGetErrorCode(), int32_t{LPA_ERROR_INVALID_GET_RAT});
  rawDataObject_free(rat);
}

TEST_F(LpaCardSteps, PackageMainObjectsAndSegmentHeaders) {
  const auto check = [](const Bytes& v) { return _checkBoundProfilePackageMainObjects(v.data(), static_cast<std::uint32_t>(v.size())); };
  const Bytes bf23 = {0xBF, 0x23, 0x01, 0x00}, a0 = {0xA0, 0x02, 0x87, 0x00}, a1 = {0xA1, 0x02, 0x88, 0x00},
              a3 = {0xA3, 0x02, 0x86, 0x00}, a4 = {0xA4, 0x02, 0x86, 0x00};
  const auto join = [](std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
  };
  // A3 is required, and A4 is accepted after it but not before it. The last row has the right
  // outer tags but an 88 where A0 must hold an 87, so the check also looks inside.
  struct Case {
    Bytes value;
    bool ok;
  } cases[] = {
      {join({bf23, a0, a1, a3}), true},
      {join({bf23, a0, a1}), false},
      {join({bf23, a0, a1, a3, a4}), true},
      {join({bf23, a0, a1, a4, a3}), false},
      {join({bf23, {0xA0, 0x02, 0x88, 0x00}, a1, a3}), false},
  };
  for (const auto& c : cases) EXPECT_EQ(check(c.value), c.ok) << sim::ToHex(c.value);

  std::uint8_t header[6];
  struct HeaderCase {
    std::uint32_t length;
    const char* hex;
  } headers[] = {{127, "BF367F"}, {200, "BF3681C8"}, {300, "BF3682012C"}, {70000, "BF3683011170"}};
  // Up to 127 the length is one byte; above that a count byte comes first: 300 is 0x012C, so 82 01
  // 2C. 70000 needs three length bytes and fills the six-byte buffer exactly.
  for (const auto& h : headers) {
    const std::uint32_t n = lpaSegmentHeader(0xBF36, h.length, header);
    EXPECT_EQ(sim::ToHex(Bytes(header, header + n)), h.hex) << h.length;
  }
}

}  // namespace
