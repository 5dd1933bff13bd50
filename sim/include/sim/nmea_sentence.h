// NMEA 0183 sentence framing: "$" + body + "*" + checksum, the checksum being
// the XOR of the body's bytes as two upper-case hexadecimal digits.
#pragma once

#include <string>
#include <string_view>

namespace sim {

std::string NmeaChecksum(std::string_view body);

// "$<body>*<checksum>", without a line end.
std::string NmeaSentence(std::string_view body);

}  // namespace sim
