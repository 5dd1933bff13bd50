/*
 * Turns frames into bytes and a byte stream back into frames. EncodeFrame builds length, body and
 * CRC with the Put helpers; on the other side FrameReader's Feed appends whatever was read, and
 * Next is called until it returns nothing. Both sides take the CRC over the body alone, not the
 * length.
 */
#include "flash/FlashFrames.h"

#include "flash/Crc32.h"

namespace flash {

void PutU32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}
void PutU64(std::vector<std::uint8_t>& out, std::uint64_t v) {
  for (int i = 0; i < 8; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}
std::uint32_t GetU32(const std::uint8_t* p) {
  return std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16 | std::uint32_t{p[3]} << 24;
}
std::uint64_t GetU64(const std::uint8_t* p) { return std::uint64_t{GetU32(p)} | std::uint64_t{GetU32(p + 4)} << 32; }

std::vector<std::uint8_t> EncodeFrame(FrameType type, const std::vector<std::uint8_t>& fields) {
  std::vector<std::uint8_t> out;
  // Nine is the length (4), the type (1) and the CRC (4). A kHello with its four-byte version has
  // body length 5 and takes 13 bytes in all.
  out.reserve(fields.size() + 9);
  PutU32(out, static_cast<std::uint32_t>(fields.size() + 1));
  out.push_back(static_cast<std::uint8_t>(type));
  out.insert(out.end(), fields.begin(), fields.end());
  PutU32(out, Crc32(0, out.data() + 4, fields.size() + 1));
  return out;
}

const char* RefusalText(RefusalReason reason) {
  switch (reason) {
    case RefusalReason::kBadHeader:
      return "bad header";
    case RefusalReason::kBadChecksum:
      return "bad checksum";
    case RefusalReason::kWrongCarrier:
      return "CustPack of another carrier";
    case RefusalReason::kStorage:
      return "storage";
    case RefusalReason::kOrder:
      return "frame out of order";
  }
  return "unknown";
}

void FrameReader::Feed(const std::uint8_t* data, std::size_t size) {
  if (broken_) return;
  // Once everything is consumed the buffer starts over, which costs no move.
  if (start_ > 0 && start_ == buffer_.size()) {
    buffer_.clear();
    start_ = 0;
  }
  buffer_.insert(buffer_.end(), data, data + size);
}

std::optional<Frame> FrameReader::Next() {
  if (broken_) return std::nullopt;
  const std::size_t held = buffer_.size() - start_;
  if (held < 4) return std::nullopt;
  const std::uint8_t* p = buffer_.data() + start_;
  const std::uint32_t length = GetU32(p);
  // Checked before waiting for the body, so a bad length fails at once. At least 1 guarantees that
  // the type byte exists.
  if (length < 1 || length > kMaxBody) {
    broken_ = true;
    return std::nullopt;
  }
  if (held < 4 + std::size_t{length} + 4) return std::nullopt;
  if (Crc32(0, p + 4, length) != GetU32(p + 4 + length)) {
    broken_ = true;
    return std::nullopt;
  }
  Frame f;
  // The type is not checked against the enum; a body of length 1 gives empty fields.
  f.type = static_cast<FrameType>(p[4]);
  f.fields.assign(p + 5, p + 4 + length);
  start_ += 4 + std::size_t{length} + 4;
  // Keep the buffer from growing with a long stream.
  if (start_ > 1u << 20) {
    // Only now may the bytes move: `p` points into this buffer, and the fields are already copied.
    buffer_.erase(buffer_.begin(), buffer_.begin() + static_cast<std::ptrdiff_t>(start_));
    start_ = 0;
  }
  return f;
}

}  // namespace flash
