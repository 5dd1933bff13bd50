// The assistant's small conversions: hex, Base64, OID text, text comparison,
// the big-endian reader, SHA-256, and the registered-ID OID of certificates
// the test builds.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/lpa_utils.h"
#include "euicc/der.h"
#include "euicc/euicc.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// A text that isn't hex fails the test, but the function still returns and the caller goes on with
// what was converted.
Bytes Hex(const std::string& hex) {
  Bytes b;
  EXPECT_TRUE(sim::FromHex(hex, b)) << hex;
  return b;
}

TEST(LpaUtils, HexBothWays) {
  // Covers mixed case, a character that isn't hex, odd lengths, three bytes for a room of two, and
  // three bytes that fill the room exactly.
  const struct {
    const char* text;
    std::uint32_t capacity;
    bool ok;
    const char* bytes;
  } cases[] = {{"0a1B", 4, true, "0A1B"}, {"0G", 4, false, ""}, {"abc", 4, false, ""}, {"A", 4, false, ""},
               {"010203", 2, false, ""}, {"010203", 3, true, "010203"}};
  for (const auto& c : cases) {
    // The 0xEE fill shows writes past the capacity: with room for two bytes, out[2] must still be
    // 0xEE.
    std::uint8_t out[4] = {0xEE, 0xEE, 0xEE, 0xEE};
    // The size goes in as the capacity and comes back as the number of bytes written.
    std::uint32_t size = c.capacity;
    EXPECT_EQ(hexStr2ByteArray(c.text, static_cast<std::uint32_t>(std::strlen(c.text)), out, &size), c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(sim::ToHex(std::span<const std::uint8_t>(out, size)), c.bytes);
    }
    if (c.capacity == 2) {
      EXPECT_EQ(out[2], 0xEE);  // nothing past the capacity
    }
  }
  const std::uint8_t three[] = {0x00, 0xAB, 0xFF};
  char text[8];
  // Three bytes make six digits and a terminator. A room of 7 is refused with 0 and a room of 8
  // accepted, and the count returned, 6, leaves out the terminator.
  EXPECT_EQ(byteArray2HexStr(three, 3, text, 7), 0);
  EXPECT_EQ(byteArray2HexStr(three, 3, text, 8), 6);
  EXPECT_STREQ(text, "00ABFF");
}

TEST(LpaUtils, Base64BothWays) {
  // Three bytes need no padding, four need two signs and five need one. FF gives "/w==": its first
  // six bits are 63, the last character of the alphabet.
  const struct {
    const char* hex;
    const char* text;
  } cases[] = {{"616263", "YWJj"}, {"61626364", "YWJjZA=="}, {"6162636465", "YWJjZGU="}, {"FF", "/w=="}};
  for (const auto& c : cases) {
    const Bytes b = Hex(c.hex);
    char text[32];
    std::uint32_t n = 0;
    ASSERT_TRUE(base64Encode(b.data(), static_cast<std::uint32_t>(b.size()), text, &n, sizeof text));
    EXPECT_STREQ(text, c.text);
    std::uint8_t back[32];
    std::uint32_t count = 0;
    ASSERT_TRUE(base64Decode(text, n, back, &count, sizeof back));
    EXPECT_EQ(sim::ToHex(std::span<const std::uint8_t>(back, count)), c.hex);
  }
  const Bytes four = Hex("61626364");
  char exact[8];
  EXPECT_FALSE(base64Encode(four.data(), 4, exact, nullptr, 8));  // no room for the terminator
  std::uint8_t out[8];
  // Six characters without their padding are refused, since the text must come in groups of four.
  EXPECT_FALSE(base64Decode("YWJjZA", 6, out, nullptr, sizeof out));
  // The text stands for only four bytes, yet a capacity of 5 is refused, so a caller has to leave
  // more room than the result takes.
  EXPECT_FALSE(base64Decode("YWJjZA==", 8, out, nullptr, 5));
}

TEST(LpaUtils, OidTextAndComparisonAndBigEndian) {
  // 2B is 43 = 1 * 40 + 3, hence "1.3". 8837 joins to 8 * 128 + 55 = 1079, and 1079 - 80 = 999
  // gives "2.999". A lone 81 announces another byte that doesn't come. One number may span nine
  // bytes, 63 bits, but not ten.
  const struct {
    const char* hex;
    bool ok;
    const char* text;
  } oids[] = {{"2B06010401", true, "1.3.6.1.4.1"}, {"8837", true, "2.999"},
              {"81", false, ""}, {"81818181818181818101", false, ""}, {"818181818181818101", true, "2.72624976668147761"}};
  for (const auto& c : oids) {
    Bytes b;
    if (!sim::FromHex(c.hex, b)) continue;
    char text[kLpaOidCapacity];
    EXPECT_EQ(convertASN1_OIDtoText(b.data(), static_cast<std::uint32_t>(b.size()), text), c.ok) << c.hex;
    // A refused OID must leave an empty text, which the table expects in the same field.
    EXPECT_STREQ(text, c.text) << c.hex;
  }
  EXPECT_TRUE(compareEqualStringIgnoringCase("Executed-Success", "executed-success"));
  EXPECT_TRUE(compareEqualStringIgnoringCase("", ""));
  EXPECT_FALSE(compareEqualStringIgnoringCase("abc", "abcd"));
  EXPECT_FALSE(compareEqualStringIgnoringCase(nullptr, "a"));
  // One to four bytes are accepted and the last two count, so AABB1234 gives 0x1234. No bytes and
  // five bytes are refused.
  const struct {
    const char* hex;
    bool ok;
    std::uint16_t value;
  } be[] = {{"12", true, 0x12}, {"1234", true, 0x1234}, {"AA1234", true, 0x1234}, {"AABB1234", true, 0x1234}, {"", false, 0},
            {"0102030405", false, 0}};
  for (const auto& c : be) {
    const Bytes b = Hex(c.hex);
    std::uint16_t v = 0;
    // An empty vector may have a null data pointer. The literal gives a real address instead, so
    // the refusal comes from the length of 0.
    EXPECT_EQ(bigEndianBytes2UInt16(b.empty() ? reinterpret_cast<const std::uint8_t*>("") : b.data(), static_cast<std::uint32_t>(b.size()), &v), c.ok);
    if (c.ok) {
      EXPECT_EQ(v, c.value);
    }
  }
  EXPECT_EQ(countDollarSigns("1$a$b"), 2);
  EXPECT_EQ(countDollarSigns(nullptr), 0);
}

TEST(LpaUtils, Sha256KnownDigests) {
  // The lengths sit around the padding's edges. 55 bytes plus the 0x80 byte and the 8 length bytes
  // fill one block of 64, and 56 bytes already need a second. 63, 64 and 65 lie around the block
  // size itself, and the million runs through many blocks.
  const struct {
    std::string message;
    const char* digest;
  } cases[] = {
      {"", "E3B0C44298FC1C149AFBF4C8996FB92427AE41E4649B934CA495991B7852B855"},
      {"abc", "BA7816BF8F01CFEA414140DE5DAE2223B00361A396177A9CB410FF61F20015AD"},
      {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq", "248D6A61D20638B8E5C026930C3E6039A33CE45964FF2167F6ECEDD419DB06C1"},
      {std::string(1000000, 'a'), "CDC76E5C9914FB9281A1C7E284D73E67F1809A48A497200E046D39CCC7112CD0"},
      {std::string(55, 'a'), "9F4390F8D30C2DD92EC9F095B65E2B9AE9B0A925A5258E241C9F1E910F734318"},
      {std::string(56, 'a'), "B35439A4AC6F0948B6D6F9E3C6AF0F5F590CE20F1BDE7090EF7970686EC6738A"},
      {std::string(63, 'a'), "7D3E74A05D7DB15BCE4AD9EC0658EA98E3F06EEECF16B4C6FFF2DA457DDC2F34"},
      {std::string(64, 'a'), "FFE054FE7AE0CB6DC65C3AF9B61D5209F439851DB43D0BA5997337DF154668EB"},
      {std::string(65, 'a'), "635361C48BB9EAB14198E76EA8AB7F1A41685D6AD62AA9146D301D4F17EB0AE0"},
  };
  for (const auto& c : cases) {
    std::uint8_t digest[32];
    ComputeSha256(digest, reinterpret_cast<const std::uint8_t*>(c.message.data()), static_cast<std::uint32_t>(c.message.size()));
    EXPECT_EQ(sim::ToHex(digest), c.digest) << c.message.size();
  }
}

// A certificate as far as the OID search reads it: SEQUENCE { tbs SEQUENCE {
// six elements, then A3 { SEQUENCE { extensions } } }, algorithm, signature }.
Bytes Certificate(const std::vector<Bytes>& extensions, bool withA3 = true) {
  Bytes tbs;
  // Six small fillers with different contents stand where a certificate has its version, serial
  // number and so on. The search passes over them and only their number matters.
  for (int i = 0; i < 6; ++i) sim::WriteDer(tbs, 0x02, Bytes{static_cast<std::uint8_t>(i + 1), 0x00, 0x00});
  if (withA3) {
    Bytes list;
    for (const auto& e : extensions) list.insert(list.end(), e.begin(), e.end());
    Bytes seq;
    sim::WriteDer(seq, 0x30, list);
    sim::WriteDer(tbs, 0xA3, seq);
  }
  Bytes body;
  sim::WriteDer(body, 0x30, tbs);
  sim::WriteDer(body, 0x30, Hex("06082A8648CE3D040302"));
  sim::WriteDer(body, 0x03, Hex("0001020304"));
  Bytes cert;
  sim::WriteDer(cert, 0x30, body);
  return cert;
}

// An extension here is its OID followed by the value in an OCTET STRING, without the optional
// critical flag.
Bytes Extension(const std::string& id, const Bytes& value) {
  Bytes inner;
  sim::WriteDer(inner, 0x06, Hex(id));
  sim::WriteDer(inner, 0x04, value);
  Bytes ext;
  sim::WriteDer(ext, 0x30, inner);
  return ext;
}

Bytes AltNames(const Bytes& names) {
  Bytes seq;
  sim::WriteDer(seq, 0x30, names);
  return seq;
}

TEST(LpaUtils, OidFromCertificates) {
  Bytes registered;
  // In a subject alternative name the tag 88 marks a registered ID and 82 a DNS name. Only the
  // first may be returned.
  sim::WriteDer(registered, 0x88, Hex("2B06010401"));
  Bytes dns;
  sim::WriteDer(dns, 0x82, Hex("6578616D706C65"));
  Bytes tooLong;
  // 129 bytes are refused as an OID. The length is also above 127, so it is written in DER's long
  // form.
  sim::WriteDer(tooLong, 0x88, Bytes(129, 0x01));
  const Bytes keyUsage = Extension("551D0F", Hex("03020780"));
  const struct {
    Bytes cert;
    bool ok;
    const char* oid;
  } cases[] = {
      {Certificate({keyUsage, Extension("551D11", AltNames(registered))}), true, "2B06010401"},
      {Certificate({}, false), false, ""},
      {Certificate({Extension("551D11", AltNames(dns))}), false, ""},
      {Certificate({Extension("551D11", AltNames(tooLong))}), false, ""},
      {Certificate({keyUsage}), false, ""},
  };
  for (const auto& c : cases) {
    std::uint8_t oid[kLpaOidCapacity];
    // Starts at 99 so that a refusal has to set it to 0 itself.
    std::uint32_t length = 99;
    EXPECT_EQ(extractOIDfromCertificate(c.cert.data(), static_cast<std::uint32_t>(c.cert.size()), oid, &length), c.ok);
    // After a refusal the span is empty, because the array was never filled and must not be read.
    EXPECT_EQ(sim::ToHex(std::span<const std::uint8_t>(oid, c.ok ? length : 0)), c.oid);
    if (!c.ok) {
      EXPECT_EQ(length, 0u);
    }
  }
}

}  // namespace
