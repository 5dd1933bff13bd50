// Starts rsp-sim for a test and steers it: its SM-DP+ and SM-DS addresses,
// its orders, its stop. The program is $KT590_RSP_SIM, else the one built
// beside this client.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "sim/sim_process.h"

namespace sim::rsp {

class RspProcess {
 public:
  struct Options {
    std::filesystem::path pki;       // the chain folder (made with pki::MakeChain)
    std::filesystem::path hostRoot;  // where its control socket goes; empty: the chain folder
  };
  explicit RspProcess(Options options);

  const std::string& smdpAddress() const { return smdp_; }  // "127.0.0.1:<port>"
  const std::string& smdsAddress() const { return smds_; }
  std::string Order(std::string_view order) { return process_->Order(order); }
  int Stop() { return process_->Stop(); }
  pid_t pid() const { return process_->pid(); }

 private:
  std::unique_ptr<SimProcess> process_;
  std::string smdp_, smds_;
};

}  // namespace sim::rsp
