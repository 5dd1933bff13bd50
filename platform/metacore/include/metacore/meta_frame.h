// The frames between the META library and the META target on the META port:
// u32 length of what follows, u32 ordinal, i32 status, payload. A request
// carries status 0; its answer carries the same ordinal and the call's result
// code. Every number is little-endian and written field by field.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace metacore {

using Bytes = std::vector<std::uint8_t>;

struct Frame {
  std::uint32_t ordinal = 0;
  std::int32_t status = 0;
  Bytes payload;
};

// Frames larger than this are refused as garbage.
inline constexpr std::size_t kMaxFrameSize = 1024 * 1024;

Bytes EncodeFrame(const Frame& frame);

// Collects a byte stream and gives back whole frames.
class FrameReader {
 public:
  void Append(const std::uint8_t* data, std::size_t size);
  // The next whole frame, if one is there.
  std::optional<Frame> Next();
  // A length beyond kMaxFrameSize was seen; the stream cannot be followed.
  bool broken() const { return broken_; }
  void Clear();

 private:
  Bytes buffer_;
  bool broken_ = false;
};

// Payload building and reading.
class PayloadWriter {
 public:
  PayloadWriter& U8(std::uint8_t v);
  PayloadWriter& U16(std::uint16_t v);
  PayloadWriter& U32(std::uint32_t v);
  PayloadWriter& I32(std::int32_t v) { return U32(static_cast<std::uint32_t>(v)); }
  PayloadWriter& Raw(const void* data, std::size_t size);
  // u32 length, then the bytes.
  PayloadWriter& Sized(const void* data, std::size_t size);
  PayloadWriter& Text(std::string_view text) { return Sized(text.data(), text.size()); }
  Bytes Take() { return std::move(bytes_); }
  const Bytes& bytes() const { return bytes_; }

 private:
  Bytes bytes_;
};

// Reads in order; a read past the end marks the reader failed and gives zeros.
class PayloadReader {
 public:
  explicit PayloadReader(const Bytes& bytes) : bytes_(bytes) {}
  std::uint8_t U8();
  std::uint16_t U16();
  std::uint32_t U32();
  std::int32_t I32() { return static_cast<std::int32_t>(U32()); }
  // `size` raw bytes into out (zeros when the payload is short).
  void Raw(void* out, std::size_t size);
  Bytes Sized();
  std::string Text();
  bool ok() const { return ok_; }
  bool atEnd() const { return pos_ == bytes_.size(); }

 private:
  const Bytes& bytes_;
  std::size_t pos_ = 0;
  bool ok_ = true;
};

// Little-endian access to records held as bytes.
std::uint16_t GetU16(const std::uint8_t* p);
std::uint32_t GetU32(const std::uint8_t* p);
void PutU16(std::uint8_t* p, std::uint16_t v);
void PutU32(std::uint8_t* p, std::uint32_t v);

}  // namespace metacore
