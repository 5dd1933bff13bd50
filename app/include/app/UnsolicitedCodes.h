// The unsolicited result codes a module sends on its own, between and inside
// replies: network registration and time-zone reports, signalling-connection
// and SIM state, indicator and packet-domain events, ring and call reports,
// supplementary services, message and cell-broadcast arrival, and the
// maker's own indication family. One table says which lines they are.
#pragma once

#include <string_view>

// True when the line (without its line end) has one of the known unsolicited
// forms and the command did not ask for that name itself: "AT+CREG?" keeps
// its "+CREG:" line, "AT+CPIN?" its "+CPIN: READY". `command` is the command
// as sent (line ends allowed).
bool IsUnsolicitedLine(std::string_view line, std::string_view command);

// True when the line is an unsolicited code whose message follows on a line
// of its own (a new short message, status report or cell broadcast shown
// directly: "+CMT: ,24" and then the message).
bool UnsolicitedLineHasBody(std::string_view line);
