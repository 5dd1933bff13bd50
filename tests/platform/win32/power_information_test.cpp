// The power capabilities query: AoAc from the host's facts or, without a
// fact, from the kernel's suspend mode; a failure status from the facts.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>

#include "support/host_root.h"
#include "support/tool_run.h"
#include "win32/host_facts.h"
#include "win32/power_information.h"

namespace {

struct Answer {
  NTSTATUS status;
  int aoac;
};

// The 0xEE fill makes a byte the call did not write show up as 238, a value no case expects. After
// a failure the buffer is not looked at and aoac is -1.
Answer Query() {
  SYSTEM_POWER_CAPABILITIES caps;
  std::memset(&caps, 0xEE, sizeof caps);
  const NTSTATUS status = CallNtPowerInformation(SystemPowerCapabilities, nullptr, 0, &caps, sizeof caps);
  return {status, status == STATUS_SUCCESS ? caps.AoAc : -1};
}

TEST(PowerInformation, AoAcAndFailuresComeFromTheHostFacts) {
  static_assert(offsetof(SYSTEM_POWER_CAPABILITIES, AoAc) == 20);
  struct Case {
    const char* facts;  // the [Power] section's lines
    Answer want;
  };
  // In the third row the status wins although AoAc is given too, and the cast keeps the value's
  // bits in the signed NTSTATUS. The fourth row shows that a status of 0 counts as success and
  // that AoAc may follow it.
  const Case cases[] = {
      {"AoAc=1\n", {STATUS_SUCCESS, 1}},
      {"AoAc=0\n", {STATUS_SUCCESS, 0}},
      {"AoAc=1\nQueryStatus=0xC0000022\n", {static_cast<NTSTATUS>(0xC0000022), -1}},
      {"QueryStatus=0\nAoAc=1\n", {STATUS_SUCCESS, 1}},
  };
  for (const Case& c : cases) {
    testing_support::ScopedHostRoot root;
    // The unnamed stream is closed at the end of this statement, so the facts are on disk before
    // Query asks for them.
    std::ofstream(win32::host::FactsPath()) << "[Power]\n" << c.facts;
    const Answer got = Query();
    EXPECT_EQ(got.status, c.want.status) << c.facts;
    EXPECT_EQ(got.aoac, c.want.aoac) << c.facts;
  }
}

TEST(PowerInformation, AFreshHostRootTakesTheKernelsSuspendMode) {
  EXPECT_TRUE(win32::power::SelectsSuspendToIdle("[s2idle] deep\n"));
  EXPECT_TRUE(win32::power::SelectsSuspendToIdle("[s2idle]\n"));
  EXPECT_FALSE(win32::power::SelectsSuspendToIdle("s2idle [deep]\n"));
  EXPECT_FALSE(win32::power::SelectsSuspendToIdle(""));

  testing_support::ScopedHostRoot root;
  // Taken from the machine the test runs on, so the wanted answer is 1 or 0 according to the mode
  // its kernel shows in brackets.
  const bool kernel = win32::power::SelectsSuspendToIdle(testing_support::ReadFileText("/sys/power/mem_sleep"));
  const Answer got = Query();
  EXPECT_EQ(got.status, STATUS_SUCCESS);
  EXPECT_EQ(got.aoac, kernel ? 1 : 0);
}

TEST(PowerInformation, OtherLevelsAndShortBuffersAreRefused) {
  testing_support::ScopedHostRoot root;
  SYSTEM_POWER_CAPABILITIES caps{};
  EXPECT_EQ(CallNtPowerInformation(static_cast<POWER_INFORMATION_LEVEL>(0), nullptr, 0, &caps, sizeof caps),
            STATUS_INVALID_PARAMETER);
  // One byte less than the structure is already too small.
  EXPECT_EQ(CallNtPowerInformation(SystemPowerCapabilities, nullptr, 0, &caps, sizeof caps - 1),
            STATUS_BUFFER_TOO_SMALL);
  EXPECT_EQ(CallNtPowerInformation(SystemPowerCapabilities, nullptr, 0, nullptr, sizeof caps), STATUS_INVALID_PARAMETER);
}

}  // namespace
