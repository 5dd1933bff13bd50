// The command line of the ping stand-in: "ping [-n count] [-w timeout]
// [-c compartment] [-s count] target", options also written with "/", as on
// Windows, before or after the target, each value as the next argument or
// attached ("-c1"). The compartment is taken and ignored; -s (a count of
// timestamp hops, 1 to 4) is taken and asks nothing more of the echoes.
#pragma once

#include <string>
#include <vector>

namespace ping_tool {

struct PingOptions {
  unsigned long count = 4;
  unsigned long timeoutMs = 4000;
  unsigned long compartment = 0;
  unsigned long timestampHops = 0;
  std::string target;
  std::string error;  // set when the command line is refused: the text to print
};

PingOptions ParsePingOptions(const std::vector<std::string>& args);

// Whether a target can name a host at all: a text with blanks, quotes or
// control characters is one that no lookup can find.
bool CouldBeHostName(const std::string& target);

}  // namespace ping_tool
