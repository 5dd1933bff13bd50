/*
 * Reads and writes tag-length-value elements in byte buffers. Both readers step through a buffer
 * with ReadHeader, using the header size and length to jump to the next element, and copy values
 * into elements that the caller must free. They stay at the top level: nested elements remain raw
 * bytes in their parent's value. The encoder goes the other way and picks the shortest length
 * form, the same rule ReadHeader enforces.
 */
#include "core/bertlv_object.h"

#include <cstring>

#include "core/lpa_log.h"
#include "core/lpa_memory.h"

namespace {

// The most that three length bytes (form 83) can hold: 16,777,215.
constexpr std::uint32_t kLargestLength = 0xFFFFFF;

// Offset + headerSize + length is where the next element starts.
struct Header {
  std::uint16_t tag;
  std::uint32_t headerSize;  // tag and length bytes
  std::uint32_t length;
};

// Only these first bytes take a second tag byte; any other value is a complete one-byte tag.
bool TwoByteTag(std::uint8_t first) {
  return first == 0x5F || first == 0x9F || first == 0xBF || first == 0xDF || first == 0xFF;
}

// Reads the tag and length at `offset`. False when they are cut short, the
// length byte is 80 or 84 to FF, a long form is not the shortest, or a
// two-byte tag's second byte says a third follows.
bool ReadHeader(const std::uint8_t* buf, std::uint32_t len, std::uint32_t offset, Header& h) {
  std::uint32_t pos = offset;
  if (pos >= len) return false;
  const std::uint8_t first = buf[pos++];
  if (TwoByteTag(first)) {
    if (pos >= len || (buf[pos] & 0x80)) return false;
    h.tag = static_cast<std::uint16_t>(first << 8 | buf[pos++]);
  } else {
    h.tag = first;
  }
  if (pos >= len) return false;
  const std::uint8_t lb = buf[pos++];
  std::uint32_t length = 0;
  if (lb < 0x80) {
    length = lb;
  } else {
    const std::uint32_t n = lb & 0x7F;
    // pos is at most len here, so the subtraction cannot wrap. It makes sure that all n length
    // bytes are present before the loop reads them.
    if (n < 1 || n > 3 || len - pos < n) return false;
    // Big-endian: 82 01 2C gives 0x012C = 300.
    for (std::uint32_t i = 0; i < n; ++i) length = length << 8 | buf[pos++];
    // Refuses padded lengths: 81 05 uses two bytes where berTLV_lengthSize(5) is 1.
    if (berTLV_lengthSize(length) != n + 1) return false;
  }
  // Size and length are set only on success, whereas the tag may already be changed when the
  // result is false, so use nothing in h after a failure.
  h.headerSize = pos - offset;
  h.length = length;
  return true;
}

}  // namespace

// The count includes the leading 81, 82 or 83 byte: 127 takes 1, 128 takes 2, 256 takes 3 and
// 65536 takes 4.
std::uint32_t berTLV_lengthSize(std::uint32_t length) {
  if (length < 128) return 1;
  if (length < 256) return 2;
  if (length < 65536) return 3;
  if (length <= kLargestLength) return 4;
  return 0;
}

// Copies the value, so the source buffer may go away afterwards. The caller owns the result and
// releases it with berTLV_freeBerTLV.
BerTLV* berTLV_create(std::uint16_t tag, std::uint32_t length, const std::uint8_t* value) {
  lpaLogMessage(LPA_LOG_VER, "berTLV_create(tag:0x%04X)", tag);
  auto* tlv = reinterpret_cast<BerTLV*>(LPA_ALLOC(sizeof(BerTLV)));
  if (!tlv) return nullptr;
  tlv->tag = tag;
  tlv->length = 0;
  tlv->value = nullptr;
  // A length without a value gives an empty element with length 0. So a non-zero length implies a
  // non-null value, which the encoder relies on when it copies.
  if (length && value) {
    tlv->value = LPA_ALLOC(length);
    if (!tlv->value) {
      LPA_FREE(tlv);
      return nullptr;
    }
    std::memcpy(tlv->value, value, length);
    tlv->length = length;
  }
  return tlv;
}

void berTLV_freeBerTLV(BerTLV* tlv) {
  if (!tlv) return;
  if (tlv->value) LPA_FREE(tlv->value);
  LPA_FREE(tlv);
}

// Returns a copy of the first top-level match. *found tells two null results apart: false means
// that the tag was not reached, true that it was there but its value was cut short or memory ran
// out.
BerTLV* berTLV_extractTagUInt16(std::uint16_t tag, const std::uint8_t* buffer, std::uint32_t length, bool* found) {
  lpaLogMessage(LPA_LOG_VER, "berTLV_extractTagUInt16(tag:0x%04X)", tag);
  if (found) *found = false;
  if (!buffer || length < 2) return nullptr;
  std::uint32_t offset = 0;
  Header h {};
  while (offset < length && ReadHeader(buffer, length, offset, h)) {
    // Summed in 64 bits, since a length from the input added to a high offset could wrap 32 bits
    // and pass the check against the buffer length.
    const std::uint64_t end = std::uint64_t{offset} + h.headerSize + h.length;
    if (h.tag == tag) {
      if (found) *found = true;
      if (end > length) return nullptr;
      return berTLV_create(tag, h.length, buffer + offset + h.headerSize);
    }
    if (end > length) return nullptr;
    // A header has at least two bytes, so the offset moves forward even over an empty element and
    // the loop ends.
    offset = static_cast<std::uint32_t>(end);
  }
  return nullptr;
}

BerTLV* berTLV_extractTagUInt8(std::uint8_t tag, const std::uint8_t* buffer, std::uint32_t length, bool* found) {
  if (!buffer || length < 2) return nullptr;
  // Once widened, the tag can match only one-byte tags, as the two-byte ones read here start at
  // 5F00.
  return berTLV_extractTagUInt16(tag, buffer, length, found);
}

// Malformed or cut-short input ends the list and keeps the elements read before it, whereas an
// allocation failure discards everything. The caller frees the list with berTLV_freeBerTLVList.
BerTLVListNode* berTLV_extractList(const std::uint8_t* buffer, std::uint32_t length, std::uint8_t* count) {
  lpaLogMessage(LPA_LOG_VER, "berTLV_extractList(length:%u)", length);
  if (count) *count = 0;
  if (!buffer) return nullptr;
  BerTLVListNode* head = nullptr;
  // Points at the link to fill next, first head and then the last node's next, so appending needs
  // no special case for an empty list.
  BerTLVListNode** tail = &head;
  std::uint32_t n = 0;
  std::uint32_t offset = 0;
  Header h {};
  while (offset < length && ReadHeader(buffer, length, offset, h)) {
    const std::uint64_t end = std::uint64_t{offset} + h.headerSize + h.length;
    if (end > length) break;
    auto* node = reinterpret_cast<BerTLVListNode*>(LPA_ALLOC(sizeof(BerTLVListNode)));
    BerTLV* tlv = node ? berTLV_create(h.tag, h.length, buffer + offset + h.headerSize) : nullptr;
    if (!tlv) {
      if (node) LPA_FREE(node);
      lpaLogMessage(LPA_LOG_WAR, "berTLV_extractList(...) => memory issue !");
      // The failed node was never linked, so it is released on its own above and this frees only
      // the finished ones.
      berTLV_freeBerTLVList(head);
      if (count) *count = 0;
      return nullptr;
    }
    // Wraps after 255, so the 257th element has position 0 again, while the count below stays at
    // 255. Walk the next links to see all of a longer list.
    node->position = static_cast<std::uint16_t>(n & 0xFF);
    node->tlv = tlv;
    node->next = nullptr;
    *tail = node;
    tail = &node->next;
    ++n;
    offset = static_cast<std::uint32_t>(end);
  }
  if (count) *count = static_cast<std::uint8_t>(n > 255 ? 255 : n);
  return head;
}

void berTLV_freeBerTLVList(BerTLVListNode* list) {
  while (list) {
    // The link is read before its node is released.
    BerTLVListNode* next = list->next;
    berTLV_freeBerTLV(list->tlv);
    LPA_FREE(list);
    list = next;
  }
}

// Encodes into a new object that the caller owns. Null means no element, a length above 0xFFFFFF,
// or no memory.
RawDataObject* berTLV_buildRawDataObject(const BerTLV* tlv) {
  lpaLogMessage(LPA_LOG_VER, "berTLV_buildRawDataObject()");
  if (!tlv) return nullptr;
  const std::uint32_t lengthBytes = berTLV_lengthSize(tlv->length);
  if (lengthBytes == 0) return nullptr;
  const std::uint32_t tagBytes = tlv->tag > 0xFF ? 2 : 1;
  // Exact size of the encoding: a one-byte tag with 200 bytes of value needs 1 + 2 + 200 = 203.
  // The writes below must add up to the same number.
  const std::uint32_t size = tagBytes + lengthBytes + tlv->length;
  RawDataObject* obj = rawDataObject_allocate();
  if (!obj) return nullptr;
  lpaLogMessage(LPA_LOG_VER, "_berTLV_createRawDataBuffer()");
  obj->data = LPA_ALLOC(size);
  if (!obj->data) {
    LPA_FREE(obj);
    return nullptr;
  }
  std::uint8_t* p = obj->data;
  if (tagBytes == 2) *p++ = static_cast<std::uint8_t>(tlv->tag >> 8);
  *p++ = static_cast<std::uint8_t>(tlv->tag);
  const std::uint32_t l = tlv->length;
  // The case is the byte count from berTLV_lengthSize, so 300 takes case 3 and is written 82 01
  // 2C.
  switch (lengthBytes) {
    case 1: *p++ = static_cast<std::uint8_t>(l); break;
    case 2: *p++ = 0x81; *p++ = static_cast<std::uint8_t>(l); break;
    case 3: *p++ = 0x82; *p++ = static_cast<std::uint8_t>(l >> 8); *p++ = static_cast<std::uint8_t>(l); break;
    default:
      *p++ = 0x83; *p++ = static_cast<std::uint8_t>(l >> 16); *p++ = static_cast<std::uint8_t>(l >> 8); *p++ = static_cast<std::uint8_t>(l);
  }
  // An empty element has a null value, which must not reach memcpy.
  if (l) std::memcpy(p, tlv->value, l);
  obj->size = size;
  return obj;
}

// The element in between is only a carrier and is freed whether or not the encoding worked.
RawDataObject* berTLV_createAndBuildRawDataObject(std::uint16_t tag, std::uint32_t length, const std::uint8_t* value) {
  BerTLV* tlv = berTLV_create(tag, length, value);
  if (!tlv) return nullptr;
  RawDataObject* obj = berTLV_buildRawDataObject(tlv);
  berTLV_freeBerTLV(tlv);
  return obj;
}
