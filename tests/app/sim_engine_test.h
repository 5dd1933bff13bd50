// The fixture of the command-engine tests against the simulated module: a
// fresh host root with the simulator, the main window's stand-in and an
// engine with its workers running.
#pragma once

#include <gtest/gtest.h>

#include "engine_fixture.h"
#include "sim/sim_process.h"
#include "support/host_root.h"

namespace app_test {

class SimEngineTest : public ::testing::Test {
 protected:
  // Connects over the AT port and turns the echo off, as start-up does;
  // call it through ASSERT_NO_FATAL_FAILURE.
  void ConnectWithEchoOff() {
    ASSERT_TRUE(run.engine().ConnectCom(0));
    run.SendConsole(L"ATE0", 1);
    ASSERT_TRUE(owner.NextConsoleReply(3s));
  }

  testing_support::ScopedHostRoot root;
  sim::SimProcess simulator;
  OwnerWindow owner;
  EngineRun run{owner.hwnd()};
};

}  // namespace app_test
