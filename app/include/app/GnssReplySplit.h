// The GNSS port's gathered text, taken apart line by line: "+ELCS" lines that
// carry a "$" sentence are NMEA data, every other line is a reply.
#pragma once

#include <string>

#include "app/AtRequestItem.h"

// Appends each reply line with "\r\n" to the item's response and each NMEA
// line with "\n" to its text 1; an "+ELCS" line without "$" is dropped.
void SplitGnssReply(const std::string& reply, CAtRequestItem& item);
