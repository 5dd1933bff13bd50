// The simulated module as the workbench tests start it and read it back.
// Only for tests that link the simulator's client.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "sim/sim_process.h"

namespace testing_support {

// A module in `hostRoot` that is reached over its AT port: no AT device
// service over MBIM.
inline sim::SimProcess::Options AtPortModule(const std::filesystem::path& hostRoot) {
  sim::SimProcess::Options options;
  options.hostRoot = hostRoot;
  options.args = {"--no-at-service"};
  return options;
}

// The commands the module received on `port` ("at", "gnss", ...), in order,
// as its "log" order lists them; none when the order fails.
inline std::vector<std::string> SimLog(sim::SimProcess& sim, const std::string& port = "at") {
  const std::string reply = sim.Order("log " + port);
  std::vector<std::string> commands;
  if (reply.rfind("ok", 0) != 0) return commands;
  std::size_t at = reply.find('\t');
  while (at != std::string::npos) {
    const std::size_t next = reply.find('\t', at + 1);
    commands.push_back(reply.substr(at + 1, next == std::string::npos ? std::string::npos : next - at - 1));
    at = next;
  }
  return commands;
}

}  // namespace testing_support
