/*
 * Turns bytes into DER elements and back. ReadDer parses one element and ReadDerList repeats it
 * over a whole buffer, while WriteDer appends to the caller's vector, so nested elements are built
 * from the inside out. Parsed values are views into the input, which must therefore outlive them.
 */
#include "euicc/der.h"

namespace sim {

namespace {

// Five set low bits in the first byte announce more tag bytes: BF 2D becomes 0xBF2D, while 5A
// stands alone. pos may have moved even on failure.
bool ReadTag(std::span<const std::uint8_t> in, std::size_t& pos, std::uint32_t& tag) {
  if (pos >= in.size()) return false;
  tag = in[pos++];
  if ((tag & 0x1F) != 0x1F) return true;
  // Subsequent tag bytes carry bit 8 while more follow; at most two here.
  for (int i = 0; i < 2; ++i) {
    if (pos >= in.size()) return false;
    const std::uint8_t b = in[pos++];
    tag = (tag << 8) | b;
    if ((b & 0x80) == 0) return true;
  }
  return false;
}

void WriteTag(Bytes& out, std::uint32_t tag) {
  if (tag > 0xFFFF) out.push_back(static_cast<std::uint8_t>(tag >> 16));
  if (tag > 0xFF) out.push_back(static_cast<std::uint8_t>(tag >> 8));
  out.push_back(static_cast<std::uint8_t>(tag));
}

}  // namespace

bool ReadDer(std::span<const std::uint8_t> in, std::size_t& pos, DerElement& out) {
  // Work on a copy, so a failed read leaves pos and out untouched.
  std::size_t p = pos;
  std::uint32_t tag = 0;
  if (!ReadTag(in, p, tag) || p >= in.size()) return false;
  std::size_t length = in[p++];
  if (length & 0x80) {
    const std::size_t count = length & 0x7F;
    if (count == 0 || count > 3 || in.size() - p < count) return false;
    length = 0;
    // 81 90 gives 0x90 and passes; 82 00 90 fails for its leading zero, and 81 7F because the
    // short form would do.
    for (std::size_t i = 0; i < count; ++i) length = (length << 8) | in[p++];
    // Minimal: no leading zero byte, and the long form only above 127.
    if (length < 0x80 || (count > 1 && (length >> (8 * (count - 1))) == 0)) return false;
  }
  // Comparing with the bytes left avoids the overflow that p + length could have.
  if (in.size() - p < length) return false;
  out.tag = tag;
  out.value = in.subspan(p, length);
  pos = p + length;
  return true;
}

// On failure, out keeps the elements read before the bad one.
bool ReadDerList(std::span<const std::uint8_t> in, std::vector<DerElement>& out) {
  std::size_t pos = 0;
  while (pos < in.size()) {
    DerElement e;
    if (!ReadDer(in, pos, e)) return false;
    out.push_back(e);
  }
  return true;
}

void WriteDer(Bytes& out, std::uint32_t tag, std::span<const std::uint8_t> value) {
  WriteTag(out, tag);
  const std::size_t n = value.size();
  if (n < 0x80) {
    out.push_back(static_cast<std::uint8_t>(n));
  } else if (n <= 0xFF) {
    out.push_back(0x81);
    out.push_back(static_cast<std::uint8_t>(n));
  } else if (n <= 0xFFFF) {
    // A value of 300 bytes gets the length 82 01 2C.
    out.push_back(0x82);
    out.push_back(static_cast<std::uint8_t>(n >> 8));
    out.push_back(static_cast<std::uint8_t>(n));
  } else {
    out.push_back(0x83);
    out.push_back(static_cast<std::uint8_t>(n >> 16));
    out.push_back(static_cast<std::uint8_t>(n >> 8));
    out.push_back(static_cast<std::uint8_t>(n));
  }
  out.insert(out.end(), value.begin(), value.end());
}

bool ReadTagList(std::span<const std::uint8_t> in, std::vector<std::uint32_t>& out) {
  std::size_t pos = 0;
  while (pos < in.size()) {
    std::uint32_t tag = 0;
    if (!ReadTag(in, pos, tag)) return false;
    out.push_back(tag);
  }
  return true;
}

}  // namespace sim
