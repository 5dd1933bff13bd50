// BerTLV: one decoded tag-length-value element, with the top-level search and
// list readers and the encoder that every ES10 request and response passes.
// Tags are one byte, or two when the first is 5F, 9F, BF, DF or FF; lengths
// take the short form or 81, 82, 83 with the fewest bytes that hold them.
#pragma once

#include <cstdint>

#include "core/rawdata_object.h"

struct BerTLV {
  std::uint16_t tag;
  std::uint32_t length;
  std::uint8_t* value;  // own allocation of `length` bytes; null when 0
};

struct BerTLVListNode {
  std::uint16_t position;  // 0-based, counted in 8 bits
  BerTLV* tlv;
  BerTLVListNode* next;
};

BerTLV* berTLV_create(std::uint16_t tag, std::uint32_t length, const std::uint8_t* value);
void berTLV_freeBerTLV(BerTLV* tlv);
BerTLV* berTLV_extractTagUInt16(std::uint16_t tag, const std::uint8_t* buffer, std::uint32_t length, bool* found);
BerTLV* berTLV_extractTagUInt8(std::uint8_t tag, const std::uint8_t* buffer, std::uint32_t length, bool* found);
// Every top-level element in order; `count` stops at 255.
BerTLVListNode* berTLV_extractList(const std::uint8_t* buffer, std::uint32_t length, std::uint8_t* count);
void berTLV_freeBerTLVList(BerTLVListNode* list);
RawDataObject* berTLV_buildRawDataObject(const BerTLV* tlv);
RawDataObject* berTLV_createAndBuildRawDataObject(std::uint16_t tag, std::uint32_t length, const std::uint8_t* value);
// The bytes the length takes when written (1 to 4); 0 when it cannot be.
std::uint32_t berTLV_lengthSize(std::uint32_t length);
