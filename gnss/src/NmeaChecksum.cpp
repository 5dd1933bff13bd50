/*
 * Validates one NMEA sentence by recomputing its XOR.
 */
#include "gnss/NmeaChecksum.h"

bool NmeaChecksumGood(std::string_view sentence) {
  if (sentence.empty() || sentence[0] != '$') return false;
  const std::size_t star = sentence.find('*', 1);
  // Both digits must lie inside the view: "$A*41" has its star at 2, and 4 < 5 passes.
  if (star == std::string_view::npos || star + 2 >= sentence.size()) return false;
  unsigned char sum = 0;
  for (std::size_t i = 1; i < star; ++i) sum ^= static_cast<unsigned char>(sentence[i]);
  static constexpr char kHex[] = "0123456789ABCDEF";
  return sentence[star + 1] == kHex[sum >> 4] && sentence[star + 2] == kHex[sum & 0x0F];
}
