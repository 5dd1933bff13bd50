// "7z.exe" of the install folder runs the system's 7-Zip with the drive
// paths of its arguments mapped onto the host.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "service_install.h"
#include "support/host_root.h"

namespace {

using namespace service_test;

TEST(SevenZipLauncher, PacksAndUnpacksDrivePaths) {
  testing_support::ScopedHostRoot root;
  const auto logs = root.path() / "C" / "Telephonylogs";
  std::filesystem::create_directories(logs);
  std::ofstream(logs / "trace.etl") << "trace data";
  const std::string zip = (std::filesystem::path(PROGRAM_FOLDER) / "7z.exe").string();
  ProgramRun r = RunProgram(zip, {"a", "-tzip", "C:\\Telephonylogs\\pack.zip", "C:\\Telephonylogs\\trace.etl"});
  ASSERT_EQ(r.code, 0) << r.out;
  EXPECT_TRUE(std::filesystem::exists(logs / "pack.zip"));
  r = RunProgram(zip, {"x", "-y", "-oC:\\Telephonylogs\\out", "C:\\Telephonylogs\\pack.zip"});
  ASSERT_EQ(r.code, 0) << r.out;
  EXPECT_EQ(ReadText(logs / "out" / "trace.etl"), "trace data");
  r = RunProgram(zip, {"t", "C:\\Telephonylogs\\missing.zip"});
  EXPECT_NE(r.code, 0);
}

}  // namespace
