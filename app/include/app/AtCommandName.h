// The names an AT command line asks for: "+CREG" of "AT+CREG?" or
// "AT+CREG=2", both names of "AT+CREG?;+CGREG?". Case does not matter.
#pragma once

#include <string_view>

// The first name of the command line ("+CFSN" of "AT+CFSN?\r\n", "I9" of
// "ATI9"); empty for a bare "AT".
std::string_view AtCommandName(std::string_view command);

// Whether one of the command line's parts names `name`.
bool CommandAsksFor(std::string_view command, std::string_view name);

// Whether the reply line carries `name` as its prefix ("+CFSN: ..." for
// "+CFSN"); only names that start with "+" have one.
bool LineHasPrefix(std::string_view line, std::string_view name);
