// The 7z.exe wrapper with the system's 7zz, on the service's own command line:
// "{install folder}\\7z.exe" -tZip a "{stem}.tmp.zip" "{target}" -mx1, with
// the install folder in lower case as the service may write it. Then the
// exit codes that only a scripted stand-in for 7zz gives.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/host_root.h"
#include "support/tool_run.h"

namespace fs = std::filesystem;
using testing_support::RunTool;

namespace {

// The string is raw, so both backslashes before 7z.exe reach the command line and the path lookup
// has to cope with them. The quotes hold the blank in "program files" together.
constexpr const char* kSevenZip = R"("c:\program files\arven\palvenor\\7z.exe")";

class SevenZipTest : public testing::Test {
 protected:
  // The folder is made in mixed case while kSevenZip names it in lower case, so each Pack also
  // shows that the program is found whatever the case. "C" under the root plays the drive C:.
  void SetUp() override {
    const fs::path install = root_.path() / "C" / "Program Files" / "Arven" / "Palvenor";
    fs::create_directories(install);
    fs::create_symlink(KT590_7Z, install / "7z.exe");
    c_ = root_.path() / "C";
  }

  // Takes a name relative to C:, such as "d/b.txt". The folders come first because ofstream makes
  // none, and the temporary stream closes at the end of its statement, so the file is complete
  // before a tool reads it.
  void Write(const std::string& name, const std::string& text) {
    fs::create_directories((c_ / name).parent_path());
    std::ofstream(c_ / name, std::ios::binary) << text;
  }

  // Both paths are in Windows form and are quoted here, so callers pass them bare.
  testing_support::ToolRun Pack(const std::string& archive, const std::string& target) {
    return RunTool(std::string(kSevenZip) + " -tZip a \"" + archive + "\" \"" + target + "\" -mx1");
  }

  // The names the archive holds, as 7zz lists them.
  std::vector<std::string> Names(const std::string& archiveNative) {
    // This runs 7zz itself, so the archive is named by its host path. -slt prints a "Path = " line
    // for each entry, and -ba drops the header, which would otherwise add the archive's own path
    // to the names.
    const auto run = RunTool("7zz l -slt -ba \"" + archiveNative + "\"");
    std::vector<std::string> names;
    std::size_t at = 0;
    // The 7 is the length of "Path = ". For "Path = Fold\n" at 0, end is 11 and the name is the 4
    // characters from 7. If the last line had no line feed, end would be npos: substr would take
    // the rest and the next find would end the loop.
    while ((at = run.out.find("Path = ", at)) != std::string::npos) {
      const std::size_t end = run.out.find('\n', at);
      names.push_back(run.out.substr(at + 7, end - at - 7));
      at = end;
    }
    // Sorting frees the tests from the listing's order. It goes by byte, so capitals come first
    // and "ACPI1.etl" stands before "acpi2.ETL" in the expected lists.
    std::sort(names.begin(), names.end());
    return names;
  }

  testing_support::ScopedHostRoot root_;
  fs::path c_;
};

TEST_F(SevenZipTest, AFolderKeepsItsTreeAndStoresALinkAsALink) {
  Write("d/Fold/sub/a.txt", "a");
  Write("d/Fold/b.txt", "b");
  Write("outside/secret.txt", "s");
  // The link's target lies outside the packed folder. Were the link followed, the names below
  // would also hold Fold/link/secret.txt.
  fs::create_directory_symlink(c_ / "outside", c_ / "d" / "Fold" / "link");
  const auto run = Pack(R"(C:\d\Fold.tmp.zip)", R"(C:\d\Fold)");
  EXPECT_EQ(run.exitCode, 0u) << run.out << run.err;
  EXPECT_NE(run.out.find("Everything is Ok"), std::string::npos);
  EXPECT_EQ(Names((c_ / "d" / "Fold.tmp.zip").string()),
            (std::vector<std::string>{"Fold", "Fold/b.txt", "Fold/link", "Fold/sub", "Fold/sub/a.txt"}));
}

TEST_F(SevenZipTest, AFileByItsName) {
  Write("d/Service_log.txt", "log");
  // The target's case differs from the file's on disk; the archive must carry the spelling on
  // disk.
  EXPECT_EQ(Pack(R"(C:\d\Service_log.tmp.zip)", R"(C:\D\service_LOG.txt)").exitCode, 0u);
  EXPECT_EQ(Names((c_ / "d" / "Service_log.tmp.zip").string()), (std::vector<std::string>{"Service_log.txt"}));
}

TEST_F(SevenZipTest, AWildcardInAnyCaseLeavesOutTheArchiveItWrites) {
  Write("d/ACPI1.etl", "1");
  Write("d/acpi2.ETL", "2");
  Write("d/other.txt", "o");
  // In the second run the archive from the first already lies in the folder and matches the
  // wildcard, so it would turn up among its own entries if it were not left out.
  for (int run = 0; run < 2; ++run) {
    SCOPED_TRACE(run);
    EXPECT_EQ(Pack(R"(C:\d\acpi.tmp.zip)", R"(C:\d\*)").exitCode, 0u);
    EXPECT_EQ(Names((c_ / "d" / "acpi.tmp.zip").string()),
              (std::vector<std::string>{"ACPI1.etl", "acpi2.ETL", "other.txt"}));
  }
  EXPECT_EQ(Pack(R"(C:\d\a2.tmp.zip)", R"(C:\d\Acpi*.etl)").exitCode, 0u);
  EXPECT_EQ(Names((c_ / "d" / "a2.tmp.zip").string()), (std::vector<std::string>{"ACPI1.etl", "acpi2.ETL"}));
}

TEST_F(SevenZipTest, ExitCodesOfTheRealTool) {
  // The folder exists, so the missing target is the only thing wrong with the first command.
  fs::create_directories(c_ / "d");
  const auto missing = Pack(R"(C:\d\m.tmp.zip)", R"(C:\d\nothing.txt)");
  EXPECT_EQ(missing.exitCode, 1u) << missing.out;
  Write("d/x.txt", "x");
  // The "a" command adds to an archive that is already there, so it has to open this file first
  // and fails on it with 2, 7-Zip's code for a fatal error.
  Write("d/bad.tmp.zip", "this is not an archive");
  const auto damaged = Pack(R"(C:\d\bad.tmp.zip)", R"(C:\d\x.txt)");
  EXPECT_EQ(damaged.exitCode, 2u) << damaged.out << damaged.err;
}

TEST_F(SevenZipTest, PassesOnWhatA7zzStandInReturns) {
  // A stand-in for 7zz first on PATH records its arguments and exits with
  // the code it is told.
  const fs::path fake = root_.path() / "fake-bin";
  fs::create_directories(fake);
  // The script writes one argument to a line, and its ">" starts the file afresh, so after the
  // loop it holds the last run's arguments only.
  std::ofstream(fake / "7zz") << "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"$KT590_7ZZ_ARGS\"\necho said $KT590_7ZZ_CODE\n"
                                 "exit $KT590_7ZZ_CODE\n";
  fs::permissions(fake / "7zz", fs::perms::owner_all);
  const std::string args = (root_.path() / "args.txt").string();
  // The value is copied before setenv replaces it. It stays behind the fake folder on PATH and is
  // put back after the loop, since the environment belongs to the whole test process; the checks
  // in between are EXPECTs, which do not leave early.
  const std::string oldPath = std::getenv("PATH");
  ::setenv("PATH", (fake.string() + ":" + oldPath).c_str(), 1);
  ::setenv("KT590_7ZZ_ARGS", args.c_str(), 1);
  Write("d/f.txt", "f");
  for (const char* code : {"7", "8", "255", "3"}) {
    SCOPED_TRACE(code);
    ::setenv("KT590_7ZZ_CODE", code, 1);
    const auto run = Pack(R"(C:\d\f.tmp.zip)", R"(C:\d\f.txt)");
    EXPECT_EQ(run.exitCode, static_cast<DWORD>(std::stoi(code)));
    EXPECT_EQ(run.out, std::string("said ") + code + "\n");
  }
  ::setenv("PATH", oldPath.c_str(), 1);
  ::unsetenv("KT590_7ZZ_CODE");
  ::unsetenv("KT590_7ZZ_ARGS");
  const std::string d = (c_ / "d").string();
  // 7zz gets host paths in place of the Windows ones, plus two options the command did not have:
  // -snl stores symbolic links as links, and -spd turns off wildcard matching in names.
  EXPECT_EQ(testing_support::ReadFileText(args),
            "-tZip\na\n" + d + "/f.tmp.zip\n" + d + "/f.txt\n-mx1\n-snl\n-spd\n");
}

}  // namespace
