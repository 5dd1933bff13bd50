/*
 * Frames an NMEA body as $body*HH, where HH is the XOR of the body's bytes in upper-case hex.
 */
#include "sim/nmea_sentence.h"

namespace sim {

std::string NmeaChecksum(std::string_view body) {
  unsigned char sum = 0;
  for (char c : body) sum ^= static_cast<unsigned char>(c);
  static constexpr char kHex[] = "0123456789ABCDEF";
  return {kHex[sum >> 4], kHex[sum & 0x0F]};
}

std::string NmeaSentence(std::string_view body) {
  std::string s = "$";
  s += body;
  s += '*';
  s += NmeaChecksum(body);
  return s;
}

}  // namespace sim
