// The image files of a firmware package, in the project's own format. Both
// start with a fixed header, little-endian, followed by the payload:
//   FW image:  magic "KFWI", version text (64 bytes, NUL-padded), payload
//              size (u64), payload CRC-32 (u32)                 = 80 bytes
//   CustPack:  magic "KCPK", carrier id (u32), customer-data version text
//              (32 bytes, NUL-padded), payload size (u64), CRC-32 (u32) = 52 bytes
// A text holds printable ASCII and ends at its first NUL, which it must have.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace flash {

enum class ImageKind : std::uint8_t { kFirmware = 1, kCustPack = 2 };

inline constexpr std::size_t kFirmwareHeaderSize = 80;
inline constexpr std::size_t kCustPackHeaderSize = 52;
inline constexpr std::size_t kFirmwareVersionChars = 64;
inline constexpr std::size_t kCustVersionChars = 32;
// The largest payload either kind may announce.
inline constexpr std::uint64_t kMaxPayload = 1ull << 31;

struct ImageHeader {
  ImageKind kind = ImageKind::kFirmware;
  std::string version;          // firmware text, or the customer-data version
  std::uint32_t carrierId = 0;  // CustPack only
  std::uint64_t payloadSize = 0;
  std::uint32_t crc = 0;
};

std::size_t HeaderSize(ImageKind kind);
std::vector<std::uint8_t> EncodeHeader(const ImageHeader& header);
// False when the bytes are no header of that kind (magic, text, size).
bool DecodeHeader(ImageKind kind, const std::uint8_t* data, std::size_t size, ImageHeader& out);

// Writes an image file: the header for the payload, then the payload,
// which is `size` bytes of a pattern seeded by `seed`, written in pieces so
// that a large image never sits in memory. The CRC is of what was written;
// `damage` flips it in the header. False when the file cannot be written.
bool WriteImageFile(const std::string& path, ImageKind kind, const std::string& version, std::uint32_t carrierId,
                    std::uint64_t size, std::uint32_t seed, bool damage = false);

}  // namespace flash
