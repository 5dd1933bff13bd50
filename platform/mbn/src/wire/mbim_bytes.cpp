/*
 * Writes and reads the little-endian integers and raw UUID bytes of MBIM messages, byte by byte,
 * so neither host byte order nor alignment matters. A reader that runs short stays failed and
 * returns zeros, which lets callers read several fields and check once.
 */
#include "mbn/mbim_bytes.h"

namespace mbim {

void ByteWriter::U32(std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out_.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

void ByteWriter::U64(std::uint64_t v) {
  for (int i = 0; i < 8; ++i) out_.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

void ByteWriter::Put(const Uuid& uuid) { out_.insert(out_.end(), uuid.bytes.begin(), uuid.bytes.end()); }

void ByteWriter::Put(const std::uint8_t* data, std::size_t size) {
  if (size) out_.insert(out_.end(), data, data + size);
}

// Overwrites four bytes that must already be written; it neither grows the buffer nor checks the
// offset.
void ByteWriter::PatchU32(std::size_t offset, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out_[offset + i] = static_cast<std::uint8_t>(v >> (8 * i));
}

std::uint32_t ReadU32At(const std::uint8_t* p) {
  return std::uint32_t{p[0]} | (std::uint32_t{p[1]} << 8) | (std::uint32_t{p[2]} << 16) | (std::uint32_t{p[3]} << 24);
}

// The position moves only after this check succeeds, so the subtraction does not wrap.
bool ByteReader::Need(std::size_t n) {
  if (!ok_ || size_ - pos_ < n) ok_ = false;
  return ok_;
}

std::uint32_t ByteReader::U32() {
  if (!Need(4)) return 0;
  const std::uint32_t v = ReadU32At(data_ + pos_);
  pos_ += 4;
  return v;
}

std::uint64_t ByteReader::U64() {
  const std::uint64_t lo = U32();
  const std::uint64_t hi = U32();
  return lo | (hi << 32);
}

Uuid ByteReader::ReadUuid() {
  Uuid u;
  if (!Need(16)) return u;
  for (std::size_t i = 0; i < 16; ++i) u.bytes[i] = data_[pos_ + i];
  pos_ += 16;
  return u;
}

bool ByteReader::Skip(std::size_t n) {
  if (!Need(n)) return false;
  pos_ += n;
  return true;
}

}  // namespace mbim
