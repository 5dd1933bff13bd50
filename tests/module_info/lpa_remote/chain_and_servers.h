// What the remote-provisioning suites share: a fresh test signing chain,
// made once for a suite in a folder of its own, and the simulated SM-DP+
// and SM-DS serving it; both go when the suite ends.
#pragma once

#include <unistd.h>

#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "pki/pki.h"
#include "rsp/client/rsp_process.h"

// From a suite's SetUpTestSuite; `name` tells the suites' folders apart.
inline void StartChainAndServers(const std::string& name, std::filesystem::path*& dir, sim::rsp::RspProcess*& rsp) {
  dir = new std::filesystem::path(std::filesystem::temp_directory_path() /
                                  ("kt590-" + name + "-test-" + std::to_string(::getpid())));
  std::string error;
  ASSERT_TRUE(sim::pki::MakeChain(*dir, sim::pki::kDefaultEid, error)) << error;
  rsp = new sim::rsp::RspProcess({*dir, {}});
}

// From the suite's TearDownTestSuite.
inline void StopChainAndServers(std::filesystem::path*& dir, sim::rsp::RspProcess*& rsp) {
  delete rsp;
  rsp = nullptr;
  if (dir) std::filesystem::remove_all(*dir);
  delete dir;
  dir = nullptr;
}
