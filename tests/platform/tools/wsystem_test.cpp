// The C run time's _wsystem: the command goes to the interpreter stand-in in
// the host's System32, and its exit code comes back.
#include <gtest/gtest.h>

#include <filesystem>

#include "support/host_root.h"
#include "support/tool_run.h"
#include "win32/process.h"

namespace fs = std::filesystem;

TEST(WsystemTest, RunsTheInterpreter) {
  testing_support::ScopedHostRoot root;
  fs::create_directories(root.path() / "C" / "d");
  EXPECT_NE(_wsystem(nullptr), 0);
  EXPECT_EQ(_wsystem(L"echo one two > \"C:\\d\\F\""), 0);
  EXPECT_EQ(testing_support::ReadFileText((root.path() / "C" / "d" / "F").string()), "one two \r\n");
  EXPECT_EQ(_wsystem(L"mkdir \"C:\\d\""), 1);
  // A shell's syntax means nothing to it.
  EXPECT_EQ(_wsystem(L"echo x; rm -rf C:/d > \"C:\\d\\G\""), 0);
  EXPECT_TRUE(fs::exists(root.path() / "C" / "d" / "F"));
}

TEST(WsystemTest, WithoutAnInterpreter) {
  testing_support::ScopedHostRoot root;
  fs::remove_all(root.path() / "C" / "Windows");
  EXPECT_EQ(_wsystem(nullptr), 0);
  EXPECT_EQ(_wsystem(L"echo x"), -1);
}
