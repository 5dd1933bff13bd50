// The command line of the ping stand-in: "ping [-n count] [-w timeout] target",
// options also written with "/", as on Windows.
#pragma once

#include <string>
#include <vector>

namespace ping_tool {

struct PingOptions {
  unsigned long count = 4;
  unsigned long timeoutMs = 4000;
  std::string target;
  std::string error;  // set when the command line is refused: the text to print
};

PingOptions ParsePingOptions(const std::vector<std::string>& args);

}  // namespace ping_tool
