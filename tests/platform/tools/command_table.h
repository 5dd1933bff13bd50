// Tables of command lines run through the interpreter stand-in ("cmd /c
// ...") in a fresh host root each, with the files, output and exit code each
// gives.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "support/host_root.h"
#include "support/tool_run.h"

namespace tool_tests {

namespace fs = std::filesystem;
using testing_support::ReadFileText;
using testing_support::RunTool;

struct Case {
  const char* what;
  std::vector<std::pair<std::string, std::string>> before;  // files under the host root's C:\ (folders end in '/')
  std::string line;                                          // the text after "cmd /c"
  DWORD exitCode;
  std::string out;                                           // standard output
  std::vector<std::pair<std::string, std::string>> after;    // contents; "-" missing, "<dir>" a folder
  std::string err = "";                                      // a text standard error holds
};

inline void Lay(const fs::path& c, const std::vector<std::pair<std::string, std::string>>& files) {
  for (const auto& [name, text] : files) {
    if (name.back() == '/') {
      fs::create_directories(c / name);
      continue;
    }
    fs::create_directories((c / name).parent_path());
    std::ofstream(c / name, std::ios::binary) << text;
  }
}

inline void RunTable(const std::vector<Case>& cases) {
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    testing_support::ScopedHostRoot root;
    const fs::path c = root.path() / "C";
    Lay(c, k.before);
    const auto run = RunTool("cmd /c " + k.line);
    ASSERT_TRUE(run.started);
    EXPECT_EQ(run.exitCode, k.exitCode) << run.err;
    EXPECT_EQ(run.out, k.out);
    if (!k.err.empty()) {
      EXPECT_NE(run.err.find(k.err), std::string::npos) << run.err;
    }
    for (const auto& [name, text] : k.after) {
      if (text == "-") {
        std::error_code ec;
        EXPECT_FALSE(fs::exists(fs::symlink_status(c / name, ec))) << name;
      } else if (text == "<dir>") {
        EXPECT_TRUE(fs::is_directory(c / name)) << name;
      } else {
        EXPECT_TRUE(fs::exists(c / name)) << name;
        EXPECT_EQ(ReadFileText((c / name).string()), text) << name;
      }
    }
  }
}

}  // namespace tool_tests
