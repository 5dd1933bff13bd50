/*
 * Converts between the text and byte forms the assistant handles, and digs an OID out of an X.509
 * certificate. The longest path starts in extractOIDfromCertificate, which peels the TLV layers
 * down to the extension list, and goes on in _extractOIDfromCertificateExtensionList, which takes
 * the registered ID from subjectAltName; convertASN1_OIDtoText can then turn those bytes into
 * dotted text. Nothing is kept between calls: results go into the caller's buffers, and TLV
 * objects made on the way are freed before the return. Failure shows in the return value, in many
 * cases with a log line too.
 */
#include "core/lpa_utils.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <openssl/sha.h>

#include "core/bertlv_object.h"
#include "core/lpa_log.h"

namespace {

const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// The zero check matters because strchr also matches the terminator, which would give 64, outside
// the six-bit range. '=' is not in the alphabet and gives 0, so padding adds no bits to its group.
int Base64Value(char c) {
  const char* p = c ? std::strchr(kAlphabet, c) : nullptr;
  return p ? static_cast<int>(p - kAlphabet) : 0;
}

// The cast keeps characters above 0x7F from reaching isxdigit as negative values, for which its
// behavior is undefined.
bool IsHex(char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; }

// Finds `tag` at the top level of the buffer; null when absent or cut.
BerTLV* Find(std::uint16_t tag, const std::uint8_t* buf, std::uint32_t len) {
  bool found = false;
  return berTLV_extractTagUInt16(tag, buf, len, &found);
}

bool Fail(const char* message) {
  lpaLogMessage(LPA_LOG_ERR, "%s", message);
  return false;
}

}  // namespace

// Returns the number of characters written without the terminator, or 0 when nothing was written.
// The size must be greater than 2 * count + 1, so 4 bytes need a size of at least 10. The
// comparison is made in 64 bits because count * 2 could wrap in 32.
std::int32_t byteArray2HexStr(const std::uint8_t* bytes, std::uint32_t count, char* text, std::uint32_t size) {
  if (!bytes || !text || std::uint64_t{size} <= std::uint64_t{count} * 2 + 1) return 0;
  static const char kDigits[] = "0123456789ABCDEF";
  for (std::uint32_t i = 0; i < count; ++i) {
    text[2 * i] = kDigits[bytes[i] >> 4];
    text[2 * i + 1] = kDigits[bytes[i] & 0x0F];
  }
  text[2 * count] = '\0';
  return static_cast<std::int32_t>(2 * count);
}

// A character that is no hex digit gives 0, the same as '0', so hexStr2ByteArray tests both
// characters with IsHex before it calls this.
std::int32_t hexDigit2Value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return 0;
}

// On entry *size is the capacity of bytes, on success the number of bytes written. The argument
// checks leave it as it was, while a failure inside the loop leaves it 0, though earlier pairs may
// already have been stored.
bool hexStr2ByteArray(const char* text, std::uint32_t length, std::uint8_t* bytes, std::uint32_t* size) {
  if (!text || !bytes || !size) {
    lpaLogMessage(LPA_LOG_DEB, "hexStr2ByteArray() => error: ptrInHexString or ptrOutHex or ptrOutLen is null !");
    return false;
  }
  if (length <= 1) {
    lpaLogMessage(LPA_LOG_DEB, "hexStr2ByteArray() => error: inLen <= 1 !");
    return false;
  }
  if (length % 2) {
    lpaLogMessage(LPA_LOG_DEB, "hexStr2ByteArray() => error: ptrInHexString not modulo 2 !");
    return false;
  }
  // The capacity has to be saved first, because the same variable is cleared for the failure
  // paths.
  const std::uint32_t capacity = *size;
  *size = 0;
  for (std::uint32_t i = 0; i < length; i += 2) {
    if (!IsHex(text[i]) || !IsHex(text[i + 1])) {
      lpaLogMessage(LPA_LOG_DEB, "hexStr2ByteArray() => error: %c or %c is not hex digit! ", text[i], text[i + 1]);
      return false;
    }
    if (i / 2 >= capacity) {
      lpaLogMessage(LPA_LOG_DEB, "hexStr2ByteArray() => output buffer too small ! ");
      return false;
    }
    // Two digits make one byte: "3F" gives 3 << 4 | 15, which is 0x3F.
    bytes[i / 2] = static_cast<std::uint8_t>(hexDigit2Value(text[i]) << 4 | hexDigit2Value(text[i + 1]));
  }
  *size = length / 2;
  return true;
}

// Takes one to four bytes and uses the last two, so 00 01 02 gives 0x0102. A single byte is taken
// as the value itself. On false, *value is untouched.
bool bigEndianBytes2UInt16(const std::uint8_t* bytes, std::uint32_t count, std::uint16_t* value) {
  if (!bytes || !value || count == 0 || count > 4) return false;
  if (count == 1) *value = bytes[0];
  else *value = static_cast<std::uint16_t>(bytes[count - 2] << 8 | bytes[count - 1]);
  return true;
}

// Null text counts as empty and gives 0.
std::int32_t countDollarSigns(const char* text) {
  std::int32_t n = 0;
  for (const char* p = text; p && *p; ++p) n += *p == '$';
  return n;
}

// A null argument is logged, while a plain mismatch returns false silently. Because the lengths
// are compared first, the loop can watch for the end of a alone.
bool compareEqualStringIgnoringCase(const char* a, const char* b) {
  if (!a || !b) return Fail("compareEqualStringIgnoringCase: Invalid Parameters.");
  if (std::strlen(a) != std::strlen(b)) return false;
  for (; *a; ++a, ++b)
    if (std::toupper(static_cast<unsigned char>(*a)) != std::toupper(static_cast<unsigned char>(*b))) return false;
  return true;
}

bool _extractOIDfromCertificateExtensionList(const std::uint8_t* extensions, std::uint32_t length, std::uint8_t* oid,
                                             std::uint32_t* oidLength) {
  const char* const prefix = "_extractOIDfromCertificateExtensionList: ";
  std::uint8_t count = 0;
  BerTLVListNode* list = berTLV_extractList(extensions, length, &count);
  if (!list) {
    lpaLogMessage(LPA_LOG_ERR, "%sFailed to generate extension list or not enough elements.", prefix);
    return false;
  }
  bool result = false;
  // Set when the search ends inside the loop, where the cause is logged. The closing "not found"
  // line is thus kept for a list that ran out.
  bool done = false;
  for (BerTLVListNode* n = list; n && !done; n = n->next) {
    if (n->tlv->tag != 0x30) continue;
    lpaLogHexDumpDebug("Certificate Extension data", ">>", n->tlv->value, n->tlv->length);
    BerTLV* id = Find(0x06, n->tlv->value, n->tlv->length);
    if (!id || id->length != 3) {
      lpaLogMessage(LPA_LOG_ERR, "%sExtension identifier TLV 0x06 not found in extension or incorrect length.", prefix);
      berTLV_freeBerTLV(id);
      done = true;
      break;
    }
    // The encoded identifier: 0x55 is 85, or 2 * 40 + 5, for "2.5", followed by 0x1D for 29 and
    // 0x11 for 17.
    const bool san = id->value[0] == 0x55 && id->value[1] == 0x1D && id->value[2] == 0x11;
    berTLV_freeBerTLV(id);
    if (!san) continue;
    done = true;
    lpaLogMessage(LPA_LOG_DEB, "subjectAltName extension found (Id 2.5.29.17 so 0x551D11)");
    // The extension's content is wrapped twice: an octet string (0x04) holds a sequence (0x30) of
    // names, among which context tag 8 (0x88) marks a registered ID.
    BerTLV* data = Find(0x04, n->tlv->value, n->tlv->length);
    if (!data || data->length <= 3) {
      lpaLogMessage(LPA_LOG_ERR, "%ssubjectAltName data TLV 0x04 not found in extension or too short.", prefix);
      berTLV_freeBerTLV(data);
      break;
    }
    BerTLV* names = Find(0x30, data->value, data->length);
    // The outer TLV can go as soon as the inner one has been extracted; the code relies on the
    // extracted object having its own copy of the value.
    berTLV_freeBerTLV(data);
    if (!names || names->length <= 1) {
      lpaLogMessage(LPA_LOG_ERR, "%ssubjectAltName sequence container 0x30 not found or too short.", prefix);
      berTLV_freeBerTLV(names);
      break;
    }
    BerTLV* registered = Find(0x88, names->value, names->length);
    berTLV_freeBerTLV(names);
    if (!registered || registered->length < 1) {
      lpaLogMessage(LPA_LOG_ERR, "%sRegistered ID tag 0x88 not found in subjectAltName sequence or too short.", prefix);
      berTLV_freeBerTLV(registered);
      break;
    }
    // This bound protects the copy below, as the length comes from the certificate.
    if (registered->length > kLpaOidCapacity) {
      lpaLogMessage(LPA_LOG_ERR, "%sRegistered ID size (%u) exceeds bound (%d)", prefix, registered->length,
                    static_cast<int>(kLpaOidCapacity));
      berTLV_freeBerTLV(registered);
      break;
    }
    std::memcpy(oid, registered->value, registered->length);
    *oidLength = registered->length;
    lpaLogHexDumpDebug("OID found (Registered ID, Tag 0x88)", ">>>", registered->value, registered->length);
    berTLV_freeBerTLV(registered);
    result = true;
  }
  if (!done) lpaLogMessage(LPA_LOG_ERR, "subjectAltName extension not found");
  berTLV_freeBerTLVList(list);
  return result;
}

// Descends from the certificate sequence to tbsCertificate, then to its element 0xA3, the
// extensions container, and the sequence inside it. Once the arguments are accepted, *oidLength is
// set to 0, so a later failure leaves no old length behind. Each level is checked for a minimum
// length before the next is opened, and the result is logged on success and failure alike.
bool extractOIDfromCertificate(const std::uint8_t* certificate, std::uint32_t length, std::uint8_t* oid, std::uint32_t* oidLength) {
  bool result = false;
  if (!certificate || !oid || !oidLength || length <= 15) {
    Fail("extractOIDfromCertificate: Invalid Parameters.");
  } else {
    *oidLength = 0;
    BerTLV* main = Find(0x30, certificate, length);
    // tbsCertificate is looked for only inside a main container of acceptable size; otherwise tbs
    // stays null, and the branches below report the outer problem first.
    BerTLV* tbs = main && main->length > 12 ? Find(0x30, main->value, main->length) : nullptr;
    if (!main || main->length <= 12) {
      Fail("extractOIDfromCertificate: Main container 0x30 not found or size too small.");
    } else if (!tbs || tbs->length <= 10) {
      Fail("extractOIDfromCertificate: tbsCertificate container 0x30 not found or size too small.");
    } else {
      std::uint8_t count = 0;
      BerTLVListNode* list = berTLV_extractList(tbs->value, tbs->length, &count);
      if (!list || count <= 5) {
        Fail("extractOIDfromCertificate: Failed to generate tbsCertificate objects list or not enough objects found.");
      } else {
        // Borrowed from the list, so the list must be freed only after the extension has been
        // read.
        const BerTLV* ext = nullptr;
        for (BerTLVListNode* n = list; n && !ext; n = n->next) {
          lpaLogMessage(LPA_LOG_DEB, "Main object tag found: %X", n->tlv->tag);
          if (n->tlv->tag == 0xA3) ext = n->tlv;
        }
        if (!ext) {
          Fail("extractOIDfromCertificate: Certificate Extension container (Tag 0xA3) not found.");
        } else {
          BerTLV* seq = Find(0x30, ext->value, ext->length);
          if (!seq || seq->length <= 1)
            Fail("extractOIDfromCertificate: Sequence container 0x30 not found in Certificate Extension container 0xA3 or length too short.");
          else
            result = _extractOIDfromCertificateExtensionList(seq->value, seq->length, oid, oidLength);
          berTLV_freeBerTLV(seq);
        }
      }
      berTLV_freeBerTLVList(list);
    }
    berTLV_freeBerTLV(tbs);
    berTLV_freeBerTLV(main);
  }
  lpaLogMessage(LPA_LOG_DEB, "extractOIDfromCertificate(): return %s", result ? "true" : "false");
  return result;
}

// Each node is a run of bytes with seven value bits each, where a set top bit means that more
// follow. So 2A 86 48 gives "1.2.840": 0x2A is 42, hence 1 and 2, and 86 48 is 6 * 128 + 72. The
// text buffer must hold kLpaOidCapacity bytes. It is cleared first and filled only when the whole
// OID converts, so a failure leaves it empty; a length of 0 succeeds with empty text.
bool convertASN1_OIDtoText(const std::uint8_t* oid, std::uint32_t length, char* text) {
  if (!oid || !text) return Fail("convertASN1_OIDtoText: Invalid Parameters.");
  std::memset(text, 0, kLpaOidCapacity);
  char out[kLpaOidCapacity + 32] = {};
  std::size_t used = 0;
  bool ok = true;
  bool first = true;
  std::uint32_t pos = 0;
  while (ok && pos < length) {
    std::uint32_t nodeLength = 0;
    while (pos + nodeLength < length && (oid[pos + nodeLength] & 0x80) && nodeLength < 20) ++nodeLength;
    // Either the data ended while a continuation bit was still set, or the run is too long to be a
    // node.
    if (pos + nodeLength >= length || nodeLength >= 20) {
      lpaLogMessage(LPA_LOG_ERR, "parseDataWithVLQnodes: End of data reached before last VLQ byte (b7 = 0) found or extraction buffer overflow.");
      Fail("convertASN1_OIDtoText: Issue encountered while parsing OID nodes. Conversion canceled.");
      ok = false;
      break;
    }
    // Counts the final byte too, the one whose top bit is clear.
    ++nodeLength;
    // Nine bytes carry 63 bits, which fit in an unsigned long long; a tenth could overflow it.
    if (nodeLength >= 10) {
      lpaLogMessage(LPA_LOG_ERR, "decodeVariableLengthQuantityValue: Output value (unsigned long long) capacity overflow, cancel decoding.");
      Fail("convertASN1_OIDtoText: Issue encountered while decoding VLQ value. Conversion canceled.");
      ok = false;
      break;
    }
    unsigned long long value = 0;
    for (std::uint32_t i = 0; i < nodeLength; ++i) value = value << 7 | (oid[pos + i] & 0x7F);
    pos += nodeLength;
    char piece[48];
    int n;
    if (first) {
      // The first node packs two numbers as 40 * x + y. Since x goes no higher than 2, a larger
      // quotient belongs to y: 1079 / 40 is 26, x becomes 2 and y is 1079 - 80, giving "2.999".
      unsigned long long x = value / 40;
      if (x > 2) x = 2;
      n = std::snprintf(piece, sizeof piece, "%llu.%llu", x, value - 40 * x);
      first = false;
    } else {
      n = std::snprintf(piece, sizeof piece, ".%llu", value);
    }
    // Keeps the last of the 128 bytes free, so the zero fill of text ends the string.
    if (used + static_cast<std::size_t>(n) > kLpaOidCapacity - 1) {
      Fail("convertASN1_OIDtoText: OID value length exceeds output buffer capabilities. Conversion canceled.");
      ok = false;
      break;
    }
    std::memcpy(out + used, piece, static_cast<std::size_t>(n));
    used += static_cast<std::size_t>(n);
  }
  if (ok) std::memcpy(text, out, used);
  lpaLogMessage(LPA_LOG_DEB, "convertASN1_OIDtoText(): return %s", ok ? "true" : "false");
  return ok;
}

// Writes padded Base64 with a terminator; *textLength leaves the terminator out. Four bytes need
// (4 + 2) / 3 * 4 = 8 characters and so a capacity of 9. Empty input is refused.
bool base64Encode(const std::uint8_t* bytes, std::uint32_t count, char* text, std::uint32_t* textLength, std::uint32_t capacity) {
  if (!bytes || count == 0 || !text) return false;
  const std::uint64_t needed = (std::uint64_t{count} + 2) / 3 * 4;
  if (capacity < needed + 1) return false;
  std::uint32_t o = 0;
  for (std::uint32_t i = 0; i < count; i += 3) {
    const std::uint32_t rest = count - i;
    // Missing bytes of the last group count as zero bits. The single byte 0x4D gives the indexes
    // 19 and 16, so "TQ==".
    const std::uint32_t v = std::uint32_t{bytes[i]} << 16 | (rest > 1 ? std::uint32_t{bytes[i + 1]} << 8 : 0) | (rest > 2 ? bytes[i + 2] : 0);
    text[o++] = kAlphabet[v >> 18 & 63];
    text[o++] = kAlphabet[v >> 12 & 63];
    text[o++] = rest > 1 ? kAlphabet[v >> 6 & 63] : '=';
    text[o++] = rest > 2 ? kAlphabet[v & 63] : '=';
  }
  text[o] = '\0';
  if (textLength) *textLength = o;
  return o > 0;
}

// Needs whole groups of four and room for three bytes per group, padding included: "TQ==" asks for
// a capacity of 3 though it yields one byte. *byteCount is set only when decoding ran.
bool base64Decode(const char* text, std::uint32_t length, std::uint8_t* bytes, std::uint32_t* byteCount, std::uint32_t capacity) {
  if (!text || !bytes || length == 0 || length % 4 || std::uint64_t{capacity} < std::uint64_t{length} * 3 / 4) return false;
  std::uint32_t o = 0;
  for (std::uint32_t i = 0; i < length; i += 4) {
    const std::uint32_t v = std::uint32_t(Base64Value(text[i])) << 18 | std::uint32_t(Base64Value(text[i + 1])) << 12 |
                            std::uint32_t(Base64Value(text[i + 2])) << 6 | std::uint32_t(Base64Value(text[i + 3]));
    bytes[o++] = static_cast<std::uint8_t>(v >> 16);
    // Padding in third place means that the group held one byte; in fourth place, two.
    if (text[i + 2] == '=') continue;
    bytes[o++] = static_cast<std::uint8_t>(v >> 8);
    if (text[i + 3] == '=') continue;
    bytes[o++] = static_cast<std::uint8_t>(v);
  }
  if (byteCount) *byteCount = o;
  return o > 0;
}

// Null data is hashed as an empty message whatever the length says, with a pointer to kEmpty so
// that SHA256 does not receive null.
bool lpaComputeSha256(std::uint8_t digest[32], const std::uint8_t* data, std::uint32_t length) {
  static const std::uint8_t kEmpty = 0;
  if (!digest) return false;
  if (!SHA256(data ? data : &kEmpty, data ? length : 0, digest)) {
    std::memset(digest, 0, 32);
    lpaLogMessage(LPA_LOG_ERR, "ComputeSha256(): the digest could not be made");
    return false;
  }
  return true;
}

void ComputeSha256(std::uint8_t digest[32], const std::uint8_t* data, std::uint32_t length) { lpaComputeSha256(digest, data, length); }
