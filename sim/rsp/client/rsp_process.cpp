/*
 * Starts the simulator program with the chain folder as its argument, then picks both server
 * addresses from its output lines, cutting the five-character prefix.
 */
#include "rsp/client/rsp_process.h"

namespace sim::rsp {

RspProcess::RspProcess(Options options) {
  SimProcess::Options o;
  o.executable = KT590_RSP_SIM_PATH;
  o.executableVariable = "KT590_RSP_SIM";
  o.hostRoot = options.hostRoot;
  o.args = {"--pki", options.pki.string()};
  process_ = std::make_unique<SimProcess>(o);
  for (const auto& line : process_->output()) {
    if (line.rfind("smdp ", 0) == 0) smdp_ = line.substr(5);
    if (line.rfind("smds ", 0) == 0) smds_ = line.substr(5);
  }
}

}  // namespace sim::rsp
