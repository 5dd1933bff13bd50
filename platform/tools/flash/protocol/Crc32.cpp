/*
 * Computes the CRC sixteen bytes at a time from tables built at compile time, then takes the
 * remaining bytes one by one.
 */
#include "flash/Crc32.h"

#include <array>

namespace flash {

namespace {

// Sixteen tables, so that the loop takes sixteen bytes a step: a flash
// checks every byte of an image two or three times.
using Tables = std::array<std::array<std::uint32_t, 256>, 16>;

// t[s][i] is the effect of byte i once s zero bytes have followed it. For instance t[0][0x80] is
// 0xEDB88320: seven plain shifts bring the bit down, and the eighth applies the polynomial.
constexpr Tables MakeTables() {
  Tables t{};
  for (std::uint32_t i = 0; i < 256; ++i) {
    std::uint32_t c = i;
    for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    t[0][i] = c;
  }
  for (std::uint32_t i = 0; i < 256; ++i)
    for (std::size_t s = 1; s < 16; ++s) t[s][i] = (t[s - 1][i] >> 8) ^ t[0][t[s - 1][i] & 0xFF];
  return t;
}

constexpr Tables kTables = MakeTables();

}  // namespace

std::uint32_t Crc32(std::uint32_t crc, const void* data, std::size_t size) {
  const auto* p = static_cast<const std::uint8_t*>(data);
  // Inverting on entry undoes the inversion on return, which lets calls be chained.
  crc = ~crc;
  for (; size >= 16; size -= 16, p += 16) {
    const std::uint32_t lo = crc ^ (std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16 |
                                    std::uint32_t{p[3]} << 24);
    // p[0] has fifteen bytes after it and so uses table 15, p[15] table 0. The old CRC overlaps
    // only the first four bytes.
    crc = kTables[15][lo & 0xFF] ^ kTables[14][(lo >> 8) & 0xFF] ^ kTables[13][(lo >> 16) & 0xFF] ^
          kTables[12][lo >> 24] ^ kTables[11][p[4]] ^ kTables[10][p[5]] ^ kTables[9][p[6]] ^ kTables[8][p[7]] ^
          kTables[7][p[8]] ^ kTables[6][p[9]] ^ kTables[5][p[10]] ^ kTables[4][p[11]] ^ kTables[3][p[12]] ^
          kTables[2][p[13]] ^ kTables[1][p[14]] ^ kTables[0][p[15]];
  }
  for (; size > 0; --size, ++p) crc = kTables[0][(crc ^ *p) & 0xFF] ^ (crc >> 8);
  return ~crc;
}

}  // namespace flash
