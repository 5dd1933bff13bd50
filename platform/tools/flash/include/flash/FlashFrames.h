// The flash port's frames: a little-endian u32 body length, the body, and a
// u32 CRC-32 of the body. A body is one type byte and its fields:
//   tool -> module                         module -> tool
//   kHello     version u32                 kHelloAck  largest chunk u32
//   kStart     kind u8, size u64, header   kAck       offset u64 (held so far)
//   kData      offset u64, bytes           kAck       offset u64
//   kEnd       -                           kVerified  -  | kRefused  reason u8
//   kReboot    -                           kRebootAck -
// A module that cannot take a frame answers kRefused.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace flash {

enum class FrameType : std::uint8_t {
  kHello = 0x01,
  kStart = 0x02,
  kData = 0x03,
  kEnd = 0x04,
  kReboot = 0x05,
  kHelloAck = 0x81,
  kAck = 0x83,
  kVerified = 0x84,
  kRefused = 0x85,
  kRebootAck = 0x86,
};

enum class RefusalReason : std::uint8_t { kBadHeader = 1, kBadChecksum = 2, kWrongCarrier = 3, kStorage = 4, kOrder = 5 };

inline constexpr std::uint32_t kProtocolVersion = 1;
inline constexpr std::size_t kMaxChunk = 64 * 1024;
// A body never exceeds one data frame's: type, offset and the largest chunk.
inline constexpr std::size_t kMaxBody = 1 + 8 + kMaxChunk;

struct Frame {
  FrameType type = FrameType::kHello;
  std::vector<std::uint8_t> fields;  // what follows the type byte
};

std::vector<std::uint8_t> EncodeFrame(FrameType type, const std::vector<std::uint8_t>& fields);
const char* RefusalText(RefusalReason reason);

// Gathers frames from a byte stream, whatever the read boundaries.
class FrameReader {
 public:
  void Feed(const std::uint8_t* data, std::size_t size);
  // The next whole frame; none while one is incomplete. After a length
  // beyond kMaxBody or a CRC mismatch the stream is broken for good.
  std::optional<Frame> Next();
  bool broken() const { return broken_; }

 private:
  std::vector<std::uint8_t> buffer_;
  std::size_t start_ = 0;
  bool broken_ = false;
};

// Little-endian field helpers.
void PutU32(std::vector<std::uint8_t>& out, std::uint32_t v);
void PutU64(std::vector<std::uint8_t>& out, std::uint64_t v);
std::uint32_t GetU32(const std::uint8_t* p);
std::uint64_t GetU64(const std::uint8_t* p);

}  // namespace flash
