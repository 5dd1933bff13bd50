// The bytes of one reply line: whether they are text a module sends as a
// value, and how the program log shows them.
#pragma once

#include <string>
#include <string_view>

// True when every byte is printable ASCII or TAB, or belongs to a valid
// UTF-8 sequence (an operator name in its own script); control bytes, DEL
// and bytes outside valid UTF-8 make the line noise.
bool IsCleanLineText(std::string_view text);

// The line as the program log shows it: control bytes (TAB too), DEL and
// bytes outside valid UTF-8 as <xx>; valid UTF-8 as it came.
std::string PrintableLine(std::string_view text);
