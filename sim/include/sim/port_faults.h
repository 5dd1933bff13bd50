// Faults a test orders on one port: replies held back, split up or withheld.
#pragma once

namespace sim {

struct PortFaults {
  int delayMs = 0;      // each reply is sent this much later
  int chunks = 1;       // each reply goes out in this many writes
  bool silent = false;  // commands are read and discarded, nothing is answered
};

}  // namespace sim
