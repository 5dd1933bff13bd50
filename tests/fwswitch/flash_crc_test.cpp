// The CRC32 of the flash images and frames: the standard check value, and
// the same result whatever the length and however the bytes are split
// across calls, as a stream is checked piece by piece.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "flash/Crc32.h"

namespace {

// One bit at a time, the plain definition.
std::uint32_t BitwiseCrc(const std::vector<std::uint8_t>& bytes) {
  std::uint32_t c = 0xFFFFFFFFu;
  for (std::uint8_t b : bytes) {
    c ^= b;
    for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
  }
  return ~c;
}

TEST(FlashCrc, MatchesTheDefinitionForAnyLengthAndSplit) {
  EXPECT_EQ(flash::Crc32(0, "123456789", 9), 0xCBF43926u);
  EXPECT_EQ(flash::Crc32(0, nullptr, 0), 0u);
  std::vector<std::uint8_t> bytes;
  std::uint32_t x = 12345;
  for (int i = 0; i < 100; ++i) bytes.push_back(static_cast<std::uint8_t>((x = x * 1103515245u + 12345u) >> 24));
  for (std::size_t n : {1u, 7u, 8u, 9u, 15u, 16u, 17u, 63u, 100u}) {
    const std::vector<std::uint8_t> head(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(n));
    const std::uint32_t whole = flash::Crc32(0, head.data(), n);
    EXPECT_EQ(whole, BitwiseCrc(head)) << n;
    for (std::size_t cut = 0; cut <= n; cut += 3)
      EXPECT_EQ(flash::Crc32(flash::Crc32(0, head.data(), cut), head.data() + cut, n - cut), whole) << n << "/" << cut;
  }
}

}  // namespace
