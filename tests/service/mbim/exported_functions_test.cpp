// The exported functions as another program sees them: a C program loads
// the shared library and calls all twelve against the simulated module.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "sim/sim_process.h"
#include "support/host_root.h"

// Runs the demo program as a separate process on the shared library and judges it by its exit code
// and printed text. RunProgram sends the child's output to a temporary file, waits for the child
// and reads the file back for the tests to search. One test starts the simulator first and expects
// a complete run; the other leaves it out and expects the program to stop after enumeration.
extern char** environ;

namespace {

// Runs the program, returning its exit code and output (bounded by the
// simulator's own time-outs: every call of the program has one).
int RunProgram(const std::string& program, const std::string& arg, std::string* output) {
  // The process id in the name keeps test processes that run at the same time from writing to one
  // another's file.
  const std::string out = std::filesystem::temp_directory_path() / ("exports_demo_" + std::to_string(::getpid()));
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  // The actions run in the order they were added: descriptor 1 must already be the file when it is
  // duplicated onto 2, or error output would miss the file.
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  char* argv[] = {const_cast<char*>(program.c_str()), const_cast<char*>(arg.c_str()), nullptr};
  pid_t pid = 0;
  const int rc = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  // Without a child there is nothing to wait for or read; -1 cannot be mistaken for an exit code,
  // which lies in 0 to 255.
  if (rc != 0) return -1;
  int status = 0;
  ::waitpid(pid, &status, 0);
  if (std::FILE* f = std::fopen(out.c_str(), "r")) {
    char buf[4096];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) output->append(buf, n);
    std::fclose(f);
  }
  std::filesystem::remove(out);
  // A child ended by a signal has no exit code, so it counts as 128, which neither test accepts.
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128;
}

TEST(ExportedFunctions, AProgramLoadsTheLibraryAndCallsAllTwelve) {
  testing_support::ScopedHostRoot root;
  sim::SimProcess simulator;
  std::string output;
  const int code = RunProgram(EXPORTS_DEMO, EXPORTS_LIBRARY, &output);
  EXPECT_EQ(code, 0) << output;
  EXPECT_NE(output.find("count 1\n"), std::string::npos) << output;
  EXPECT_NE(output.find("id {3F2B7C1E-8A4D-4B6E-9C05-71D2E8A4B390}\n"), std::string::npos) << output;
  // One search string spans three lines, so it checks their order as well as their values.
  EXPECT_NE(output.find("ready 1\nGetRadioState 0x00000000\nradio 1 1\n"), std::string::npos) << output;
  EXPECT_NE(output.find("register 3\n"), std::string::npos) << output;
  EXPECT_NE(output.find("activation -1\n"), std::string::npos) << output;
  EXPECT_NE(output.find("manufacturer Quvenda\n"), std::string::npos) << output;
  EXPECT_NE(output.find("\ndone\n"), std::string::npos) << output;
}

TEST(ExportedFunctions, WithoutAModuleTheListIsEmpty) {
  testing_support::ScopedHostRoot root;
  std::string output;
  EXPECT_EQ(RunProgram(EXPORTS_DEMO, EXPORTS_LIBRARY, &output), 1) << output;
  EXPECT_NE(output.find("EnumInterface 0x00000000\ncount 0\n"), std::string::npos) << output;
}

}  // namespace
