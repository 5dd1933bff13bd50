// netsh stand-in:
//   netsh trace start [SCENARIO,...] [key=value ...] tracefile=F
//     starts a trace kept in the host root (it outlasts the program that
//     started it, as "persistent=yes" keeps the real one across reboots);
//     a second start while one runs is refused.
//   netsh trace stop
//     writes the trace file (an ETL-like file of at most "maxsize", MB or
//     "512M") and its report cabinet beside it; without a running trace it
//     says so and fails. The host's facts can make it slow ([Tools]
//     NetshStopDelayMs).
//   netsh mbn show interfaces
//     lists the device table's Mobile Broadband adapter.
// Exit code 0, or 1.
#pragma once

#include <string>
#include <vector>

namespace netsh {

int RunNetsh(const std::vector<std::string>& args);

}  // namespace netsh
