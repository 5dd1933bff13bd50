// The process runner: a real child's output and exit code, output in bursts,
// a child that writes nothing, one child per runner, and a program that
// cannot be started.
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "app/ProcessRunner.h"
#include "support/host_root.h"

namespace {

// Runs real child processes through CProcessRunner and checks what is left once they end. The
// usual path is Start with a program path, a command line and a working folder, then WaitForExit,
// then the exit code, the failure flag and the collected output. That output comes back as pieces
// whose borders depend on how the child's writes were read, so the tests glue them with Joined
// before comparing text.
std::string Joined(const std::vector<std::string>& parts) {
  std::string all;
  for (const auto& p : parts) all += p;
  return all;
}

class ProcessRunnerTest : public ::testing::Test {
 protected:
  // Belongs to the fixture, so the folder still exists while a runner local to a test body is
  // being destroyed.
  testing_support::ScopedHostRoot root;
};

TEST_F(ProcessRunnerTest, CollectsOutputAndErrorAndRecordsTheExitCode) {
  CProcessRunner runner;
  EXPECT_TRUE(runner.Start("", "sh -c \"echo to-out; echo to-err 1>&2; exit 3\"", ""));
  EXPECT_TRUE(runner.WaitForExit());
  EXPECT_EQ(runner.GetExitCode(), 3u);
  EXPECT_FALSE(runner.StartFailed());
  const std::string all = Joined(runner.CopyOutput());
  EXPECT_NE(all.find("to-out\n"), std::string::npos) << all;
  EXPECT_NE(all.find("to-err\n"), std::string::npos) << all;
}

TEST_F(ProcessRunnerTest, OutputInBurstsGivesOneEntryPerRead) {
  CProcessRunner runner;
  runner.Start("", "sh -c \"printf one; sleep 0.3; printf two; sleep 0.3; printf three\"", "");
  ASSERT_TRUE(runner.WaitForExit());
  const auto output = runner.CopyOutput();
  // The pauses keep the three writes apart, so at least three reads are expected; a read may also
  // split one write, hence no exact count.
  EXPECT_GE(output.size(), 3u);
  EXPECT_EQ(Joined(output), "onetwothree");
  EXPECT_EQ(runner.GetExitCode(), 0u);
}

TEST_F(ProcessRunnerTest, AChildThatWritesNothingGivesNoEntry) {
  CProcessRunner runner;
  runner.Start("", "sh -c \"exit 7\"", "");
  ASSERT_TRUE(runner.WaitForExit());
  EXPECT_TRUE(runner.CopyOutput().empty());
  EXPECT_EQ(runner.GetExitCode(), 7u);
}

TEST_F(ProcessRunnerTest, TheWorkingFolderIsTheChildsCurrentFolder) {
  CProcessRunner runner;
  runner.Start("", "sh -c pwd", root.path().string());
  ASSERT_TRUE(runner.WaitForExit());
  EXPECT_EQ(Joined(runner.CopyOutput()), root.path().string() + "\n");
}

TEST_F(ProcessRunnerTest, ASecondStartRunsNothingAndKeepsTheExitCode) {
  CProcessRunner runner;
  runner.Start("", "sh -c \"exit 4\"", "");
  ASSERT_TRUE(runner.WaitForExit());
  // Start answers true here although it runs nothing: the code stays 4, not 9, and "again" never
  // shows up in the output.
  EXPECT_TRUE(runner.Start("", "sh -c \"echo again; exit 9\"", ""));
  EXPECT_TRUE(runner.WaitForExit());
  EXPECT_EQ(runner.GetExitCode(), 4u);
  EXPECT_TRUE(runner.CopyOutput().empty());
}

TEST_F(ProcessRunnerTest, AProgramThatCannotStartIsAFailedRunNotTheEnd) {
  const auto start = std::chrono::steady_clock::now();
  {
    CProcessRunner runner;
    runner.Start("", "no-such-program-kt590 --flag", "");
    // A failed start counts as a finished run, so WaitForExit still answers true; only StartFailed
    // and kNotStarted set it apart.
    ASSERT_TRUE(runner.WaitForExit());
    EXPECT_TRUE(runner.StartFailed());
    EXPECT_EQ(runner.GetExitCode(), CProcessRunner::kNotStarted);
  }
  {
    CProcessRunner runner;
    runner.Start("C:\\Missing\\PalvenorService.exe", "PalvenorService.exe debugport on 0 GNSSTEST Port", "");
    ASSERT_TRUE(runner.WaitForExit());
    EXPECT_TRUE(runner.StartFailed());
  }
  {
    // A command line longer than its buffer is refused, not cut or overrun.
    CProcessRunner runner;
    // Without the length check this would be a valid command that exits with 0, so the failure can
    // only come from the size: 15 characters more than kMaxCommandLine.
    runner.Start("", "sh -c \"exit 0\" " + std::string(CProcessRunner::kMaxCommandLine, 'x'), "");
    ASSERT_TRUE(runner.WaitForExit());
    EXPECT_TRUE(runner.StartFailed());
  }
  // Each runner lives in its own block, so the measured time includes all three destructors.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3));
}

TEST_F(ProcessRunnerTest, ARunnerNeverStartedIsDestroyedAtOnce) {
  CProcessRunner runner;
  // Before any Start the code reads as STILL_ACTIVE, and the wait below answers false instead of
  // blocking.
  EXPECT_EQ(runner.GetExitCode(), static_cast<DWORD>(STILL_ACTIVE));
  EXPECT_FALSE(runner.WaitForExit());
}

}  // namespace
