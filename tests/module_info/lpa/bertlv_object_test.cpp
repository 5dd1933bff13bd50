// BER-TLV elements and raw-data objects: the tag and length rules of the
// search and the list, the encoder's lengths, and the raw-data operations.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/bertlv_object.h"
#include "core/rawdata_object.h"
#include "euicc/euicc.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// A string that is not hex fails the test but does not stop it: the bytes as they stand are still
// returned, and the message shows the text.
Bytes Hex(const std::string& hex) {
  Bytes b;
  EXPECT_TRUE(sim::FromHex(hex, b)) << hex;
  return b;
}

// A null pointer gives the word "null", so an object without data cannot be mistaken for one whose
// data is empty.
std::string HexOf(const std::uint8_t* p, std::uint32_t n) { return p ? sim::ToHex(std::span<const std::uint8_t>(p, n)) : "null"; }

// The found flag and the returned element are checked apart because they can differ: 5A 05 01 02
// 03 sets the flag, since the tag is there, yet gives no element, since only three of the five
// value bytes are.
TEST(BerTlv, SearchFollowsTheTagAndLengthRules) {
  const struct {
    std::uint16_t tag;
    const char* buffer;
    bool found;
    const char* value;  // "null" when no element comes back
  } cases[] = {
      {0x80, "8000", true, ""},
      {0x5F20, "5A01015F200241428001FF", true, "4142"},
      {0x7F21, "7F2101AA", false, "null"},       // 7F is a one-byte tag: 7F 21 reads as tag 7F, length 0x21
      {0x21, "7F000121", false, "null"},
      {0x5A, "5A05010203", true, "null"},         // runs past the end
      {0x90, "5A05010203049000", false, "null"},  // 90 inside a value is not at the top level
      {0x5A, "4F81010A5A0101", false, "null"},        // 81 01: a length the short form holds
      {0x5A, "4F8200030A0B0C5A0101", false, "null"},  // 82 00 03
      {0x5A, "4F830000010A5A0101", false, "null"},    // 83 00 00 01
      {0x5A, "5A8105" "0102030405", false, "null"},
      {0x5A, "4F805A0101", false, "null"},        // indefinite
      {0x5A, "4F845A0101", false, "null"},
      {0x5A, "4FFF5A0101", false, "null"},
      {0x5A, "4F82015A0101", false, "null"},      // long form cut short
      {0x5A, "BF81010001005A0101", false, "null"},  // a tag of three bytes
      {0x5A, "4F81805A", false, "null"},
      {0xBF2D, "BF2D03A00100", true, "A00100"},
  };
  // In the second row the search steps over 5A 01 01, reads 5F 20 as a two-byte tag with length
  // 02, and returns 41 42. An element with a bad length ends the search, so the good 5A 01 01
  // behind it is not found.
  for (const auto& c : cases) {
    const Bytes b = Hex(c.buffer);
    // Starting from the opposite of the expected answer makes a search that leaves the flag
    // unwritten fail.
    bool found = !c.found;
    BerTLV* t = berTLV_extractTagUInt16(c.tag, b.data(), static_cast<std::uint32_t>(b.size()), &found);
    EXPECT_EQ(found, c.found) << c.buffer;
    // An element of length 0 gives "" without a look at its value pointer; no element at all gives
    // "null".
    EXPECT_EQ(!t ? "null" : t->length ? HexOf(t->value, t->length) : "", c.value) << c.buffer;
    berTLV_freeBerTLV(t);
  }
  // One byte cannot hold both a tag and a length. The search then returns null and does not write
  // the flag, so a caller has to set it beforehand.
  bool untouched = true;
  const Bytes one = Hex("5A");
  EXPECT_EQ(berTLV_extractTagUInt8(0x5A, one.data(), 1, &untouched), nullptr);
  EXPECT_TRUE(untouched);
}

TEST(BerTlv, EncodedLengthsTakeTheShortestForm) {
  // The rows sit on both sides of each step in the length field: 127 and 128, 255 and 256, 65535
  // and 65536.
  const struct {
    std::uint32_t length;
    std::uint32_t lengthBytes;
    const char* head;
  } cases[] = {{0, 1, "5A00"},          {127, 1, "5A7F"},          {128, 2, "5A8180"},        {255, 2, "5A81FF"},
               {256, 3, "5A820100"},    {65535, 3, "5A82FFFF"},    {65536, 4, "5A83010000"}};
  for (const auto& c : cases) {
    Bytes value(c.length, 0x11);
    RawDataObject* o = berTLV_createAndBuildRawDataObject(0x5A, c.length, value.data());
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(berTLV_lengthSize(c.length), c.lengthBytes);
    // One tag byte, the length field and the value: for 256 that is 1 + 3 + 256 = 260 bytes.
    EXPECT_EQ(o->size, 1 + c.lengthBytes + c.length);
    EXPECT_EQ(HexOf(o->data, 1 + c.lengthBytes), c.head);
    // Read back, the element is the one written.
    bool found = false;
    BerTLV* t = berTLV_extractTagUInt16(0x5A, o->data, o->size, &found);
    EXPECT_TRUE(found);
    if (c.length) {
      EXPECT_TRUE(t && t->length == c.length) << c.length;
    }
    berTLV_freeBerTLV(t);
    rawDataObject_free(o);
  }
  // A null value is accepted with length 0, and a tag above FF is written as two bytes.
  RawDataObject* two = berTLV_createAndBuildRawDataObject(0xBF2D, 0, nullptr);
  EXPECT_EQ(HexOf(two->data, two->size), "BF2D00");
  rawDataObject_free(two);
}

// Elements read before the bad one are kept. In 5A 01 01 4F 05 02 the second element claims five
// bytes and has one, so the list holds the first alone.
TEST(BerTlv, ListsStopAtTheFirstBadElementAndCountUpTo255) {
  const struct {
    const char* buffer;
    std::size_t elements;
  } cases[] = {{"5A01014F0102", 2}, {"5A01014F0502", 1}, {"5A0101" "4F8100" "900101", 1}, {"", 0}, {"5A", 0}, {"7F00", 1}};
  for (const auto& c : cases) {
    const Bytes b = Hex(c.buffer);
    // The start value 99 shows that the count is written even when the list is empty.
    std::uint8_t count = 99;
    BerTLVListNode* list = berTLV_extractList(b.data(), static_cast<std::uint32_t>(b.size()), &count);
    std::size_t n = 0;
    for (BerTLVListNode* p = list; p; p = p->next) ++n;
    EXPECT_EQ(n, c.elements) << c.buffer;
    EXPECT_EQ(count, c.elements) << c.buffer;
    berTLV_freeBerTLVList(list);
  }
  Bytes many;
  // The value byte is the index cut to eight bits, so element 256 holds 0 again.
  for (int i = 0; i < 300; ++i) many.insert(many.end(), {0x80, 0x01, static_cast<std::uint8_t>(i)});
  std::uint8_t count = 0;
  BerTLVListNode* list = berTLV_extractList(many.data(), static_cast<std::uint32_t>(many.size()), &count);
  std::size_t n = 0;
  // The walk also proves the order: the last node, number 299, must hold 299 - 256 = 43.
  for (BerTLVListNode* p = list; p; p = p->next, ++n) EXPECT_EQ(p->tlv->value[0], static_cast<std::uint8_t>(n));
  EXPECT_EQ(n, 300u);
  // The eight-bit count stops at its maximum while the list keeps growing; a wrapped count would
  // be 44. Code that needs the true number has to walk the nodes.
  EXPECT_EQ(count, 255);
  berTLV_freeBerTLVList(list);
}

TEST(RawDataObject, AppendAndConcatByTheirTables) {
  const std::uint8_t bytes[] = {1, 2, 3};
  RawDataObject* empty = rawDataObject_allocate();
  RawDataObject* full = rawDataObject_create(bytes, 3);
  // The rows share these objects and run in order, so the final contents are the sum of the
  // accepted rows; a refused row must leave them unchanged.
  const struct {
    RawDataObject* obj;
    const std::uint8_t* bytes;
    std::uint32_t count;
    bool result;
  } cases[] = {
      {full, bytes, 2, true},     {empty, bytes, 1, true},  {nullptr, nullptr, 0, true}, {full, nullptr, 0, true},
      {nullptr, bytes, 1, false}, {full, nullptr, 2, false}, {full, bytes, 0, false},
  };
  // Null bytes with count 0 succeed even on a null object, but real bytes with count 0 are
  // refused.
  for (const auto& c : cases) EXPECT_EQ(rawDataObject_appendRawDataArray(c.obj, c.bytes, c.count), c.result);
  EXPECT_EQ(HexOf(full->data, full->size), "0102030102");
  EXPECT_EQ(HexOf(empty->data, empty->size), "01");

  // The size 5 is not kept when there are no bytes: joining the result with null gives size 0 and
  // null data.
  RawDataObject* none = rawDataObject_create(nullptr, 5);
  RawDataObject* both = rawDataObject_concat(none, nullptr);
  EXPECT_TRUE(both && both->size == 0 && !both->data);
  RawDataObject* joined = rawDataObject_concat(empty, full);
  EXPECT_EQ(HexOf(joined->data, joined->size), "010102030102");
  RawDataObject* left = rawDataObject_concat(nullptr, full);
  EXPECT_EQ(left->size, 5u);
  // Joining leaves its inputs with the caller, so inputs and results are freed one by one.
  for (RawDataObject* o : {empty, full, none, both, joined, left}) rawDataObject_free(o);
  rawDataObject_free(nullptr);
}

}  // namespace
