// The checksum rule of an NMEA 0183 sentence, for whole lines taken from a
// recording or a chunk: the XOR of the characters between '$' and the first
// '*' must equal the two upper-case hexadecimal digits after that '*'.
#pragma once

#include <string_view>

// True when `sentence` (starting at its '$') carries both checksum digits and
// they are right; what follows them (the line end) is not looked at.
bool NmeaChecksumGood(std::string_view sentence);
