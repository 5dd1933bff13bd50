// The unsolicited result codes a module sends on its own, between and inside
// replies: network registration, ring, messages, call and supplementary
// service indications. One table says which lines they are.
#pragma once

#include <string_view>

// True when the line (without its line end) has one of the known unsolicited
// forms and the command did not ask for that name itself: "AT+CREG?" keeps
// its "+CREG:" line. `command` is the command as sent (line ends allowed).
bool IsUnsolicitedLine(std::string_view line, std::string_view command);
