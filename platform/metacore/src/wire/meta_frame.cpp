/*
 * Turns frames and payload values into bytes and back, least significant byte first whatever the
 * host's order. A frame is its length, ordinal and status, four bytes each, then the payload.
 * FrameReader collects bytes as they arrive, in pieces of any size, and Next hands out a frame
 * once it is complete. PayloadWriter appends values, and PayloadReader takes them out in the same
 * order.
 */
#include "metacore/meta_frame.h"

#include <cstring>

namespace metacore {

std::uint16_t GetU16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }

std::uint32_t GetU32(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
         (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

void PutU16(std::uint8_t* p, std::uint16_t v) {
  p[0] = static_cast<std::uint8_t>(v);
  p[1] = static_cast<std::uint8_t>(v >> 8);
}

void PutU32(std::uint8_t* p, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

Bytes EncodeFrame(const Frame& frame) {
  PayloadWriter w;
  // The length covers ordinal, status and payload but not itself: a 4-byte payload gives 12, and
  // 16 bytes on the wire.
  w.U32(static_cast<std::uint32_t>(8 + frame.payload.size())).U32(frame.ordinal).I32(frame.status);
  w.Raw(frame.payload.data(), frame.payload.size());
  return w.Take();
}

void FrameReader::Append(const std::uint8_t* data, std::size_t size) { buffer_.insert(buffer_.end(), data, data + size); }

void FrameReader::Clear() {
  buffer_.clear();
  broken_ = false;
}

std::optional<Frame> FrameReader::Next() {
  if (broken_ || buffer_.size() < 4) return std::nullopt;
  const std::uint32_t length = GetU32(buffer_.data());
  // With an impossible length the start of the next frame cannot be found, so the reader stays
  // broken until Clear.
  if (length < 8 || length > kMaxFrameSize) {
    broken_ = true;
    return std::nullopt;
  }
  if (buffer_.size() < 4 + static_cast<std::size_t>(length)) return std::nullopt;
  Frame frame;
  frame.ordinal = GetU32(buffer_.data() + 4);
  frame.status = static_cast<std::int32_t>(GetU32(buffer_.data() + 8));
  frame.payload.assign(buffer_.begin() + 12, buffer_.begin() + 4 + length);
  buffer_.erase(buffer_.begin(), buffer_.begin() + 4 + length);
  return frame;
}

PayloadWriter& PayloadWriter::U8(std::uint8_t v) {
  bytes_.push_back(v);
  return *this;
}

PayloadWriter& PayloadWriter::U16(std::uint16_t v) {
  std::uint8_t b[2];
  PutU16(b, v);
  return Raw(b, 2);
}

PayloadWriter& PayloadWriter::U32(std::uint32_t v) {
  std::uint8_t b[4];
  PutU32(b, v);
  return Raw(b, 4);
}

PayloadWriter& PayloadWriter::Raw(const void* data, std::size_t size) {
  const auto* p = static_cast<const std::uint8_t*>(data);
  if (size) bytes_.insert(bytes_.end(), p, p + size);
  return *this;
}

PayloadWriter& PayloadWriter::Sized(const void* data, std::size_t size) {
  U32(static_cast<std::uint32_t>(size));
  return Raw(data, size);
}

void PayloadReader::Raw(void* out, std::size_t size) {
  // A value that does not fit reads as zeros and makes all later reads fail too, so a caller can
  // read several values and check once at the end.
  if (!ok_ || bytes_.size() - pos_ < size) {
    ok_ = false;
    if (size) std::memset(out, 0, size);
    return;
  }
  if (size) std::memcpy(out, bytes_.data() + pos_, size);
  pos_ += size;
}

std::uint8_t PayloadReader::U8() {
  std::uint8_t b = 0;
  Raw(&b, 1);
  return b;
}

std::uint16_t PayloadReader::U16() {
  std::uint8_t b[2];
  Raw(b, 2);
  return GetU16(b);
}

std::uint32_t PayloadReader::U32() {
  std::uint8_t b[4];
  Raw(b, 4);
  return GetU32(b);
}

Bytes PayloadReader::Sized() {
  const std::uint32_t size = U32();
  // Compared with the bytes left before anything is allocated, so a false length cannot cause a
  // huge copy.
  if (!ok_ || bytes_.size() - pos_ < size) {
    ok_ = false;
    return {};
  }
  Bytes out(bytes_.begin() + static_cast<std::ptrdiff_t>(pos_), bytes_.begin() + static_cast<std::ptrdiff_t>(pos_ + size));
  pos_ += size;
  return out;
}

std::string PayloadReader::Text() {
  const Bytes b = Sized();
  return std::string(b.begin(), b.end());
}

}  // namespace metacore
