// Little-endian byte buffers for MBIM messages and information buffers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "mbn/mbim_uuid.h"

namespace mbim {

using Bytes = std::vector<std::uint8_t>;

class ByteWriter {
 public:
  explicit ByteWriter(Bytes& out) : out_(out) {}
  void U32(std::uint32_t v);
  void U64(std::uint64_t v);
  void Put(const Uuid& uuid);
  void Put(const std::uint8_t* data, std::size_t size);
  void Put(const Bytes& data) { Put(data.data(), data.size()); }
  // Overwrites a u32 written earlier at `offset`.
  void PatchU32(std::size_t offset, std::uint32_t v);
  std::size_t size() const { return out_.size(); }

 private:
  Bytes& out_;
};

// Reads fields in order; any read past the end fails and leaves the reader
// failed, so a caller checks ok() once after its reads.
class ByteReader {
 public:
  ByteReader(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  explicit ByteReader(const Bytes& b) : ByteReader(b.data(), b.size()) {}
  std::uint32_t U32();
  std::uint64_t U64();
  Uuid ReadUuid();
  bool Skip(std::size_t n);
  std::size_t position() const { return pos_; }
  std::size_t remaining() const { return ok_ ? size_ - pos_ : 0; }
  const std::uint8_t* current() const { return data_ + pos_; }
  bool ok() const { return ok_; }
  void Fail() { ok_ = false; }

 private:
  bool Need(std::size_t n);
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t pos_ = 0;
  bool ok_ = true;
};

std::uint32_t ReadU32At(const std::uint8_t* p);

}  // namespace mbim
