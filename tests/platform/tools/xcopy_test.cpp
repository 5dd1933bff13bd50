// xcopy as the service runs it, through the interpreter: files, wildcards
// and trees into "D\", the file-or-folder question answered through a pipe,
// and a missing source.
#include <gtest/gtest.h>

#include "platform/tools/command_table.h"

namespace {

using namespace tool_tests;

TEST(XcopyTest, CommandLines) {
  // A row holds its title, the files laid under C:, the command, the exit code, the output and the
  // files expected afterwards. A laid name that ends in a slash is an empty folder; in the
  // expected files "-" means that the name must not exist and "<dir>" that it is a folder. The
  // first row expects no output because ">>" sends it to L, whose text is checked instead.
  RunTable({
      {"a file into a folder it makes", {{"d/F.txt", "f"}},
       R"(xcopy /Y  "C:\d\F.txt" "C:\e\" >> "C:\L")", 0, "",
       {{"e/F.txt", "f"}, {"L", "C:\\d\\F.txt\r\n1 File(s) copied\r\n"}}},
      {"a wildcard takes the folder's files only", {{"d/b.log", "b"}, {"d/A.log", "a"}, {"d/sub/c.log", "c"}},
       R"(xcopy /Y  "C:\d\*" "C:\e\")", 0, "C:\\d\\A.log\r\nC:\\d\\b.log\r\n2 File(s) copied\r\n",
       {{"e/A.log", "a"}, {"e/b.log", "b"}, {"e/sub", "-"}}},
      {"/E copies the tree, empty folders too", {{"d/a.txt", "a"}, {"d/s/t/b.txt", "b"}, {"d/empty/", ""}},
       R"(xcopy /Y /E "C:\d" "C:\e\WMI\")", 0, "C:\\d\\a.txt\r\nC:\\d\\s\\t\\b.txt\r\n2 File(s) copied\r\n",
       {{"e/WMI/a.txt", "a"}, {"e/WMI/s/t/b.txt", "b"}, {"e/WMI/empty", "<dir>"}}},
      {"echo f| answers file", {{"d/F.txt", "f"}, {"e/", ""}}, R"(echo f|xcopy /Y  "C:\d\F.txt" "C:\e\new.txt")", 0,
       "Does C:\\e\\new.txt specify a file name or directory name on the target (F = file, D = directory)?\r\n"
       "C:\\d\\F.txt\r\n1 File(s) copied\r\n",
       {{"e/new.txt", "f"}}},
      {"echo d| answers folder", {{"d/F.txt", "f"}}, R"(echo d|xcopy /Y  "C:\d\F.txt" "C:\e\new")", 0,
       "Does C:\\e\\new specify a file name or directory name on the target (F = file, D = directory)?\r\n"
       "C:\\d\\F.txt\r\n1 File(s) copied\r\n",
       {{"e/new/F.txt", "f"}}},
      {"an existing file is replaced without a question", {{"d/F.txt", "new"}, {"e/F.txt", "old"}},
       R"(xcopy /Y  "C:\d\F.txt" "C:\e\F.txt")", 0, "C:\\d\\F.txt\r\n1 File(s) copied\r\n", {{"e/F.txt", "new"}}},
      {"a missing source", {{"d/", ""}}, R"(xcopy /Y  "C:\d\nothing.txt" "C:\e\")", 4,
       "File not found - nothing.txt\r\n0 File(s) copied\r\n", {{"e", "-"}}},
  });
}

TEST(XcopyTest, ALinkIsNeitherFollowedNorCopied) {
  testing_support::ScopedHostRoot root;
  const fs::path c = root.path() / "C";
  Lay(c, {{"CrashDump/a.dmp", "a"}, {"outside/secret.txt", "s"}});
  // Both links point outside the copied tree, one at a folder and one at a file, so each kind is
  // tried.
  fs::create_directory_symlink(c / "outside", c / "CrashDump" / "link");
  fs::create_symlink(c / "outside" / "secret.txt", c / "CrashDump" / "file-link");
  const auto run = RunTool(R"(cmd /c xcopy /Y /E "C:\CrashDump" "C:\d\CrashDump\")");
  EXPECT_EQ(run.exitCode, 0u) << run.out;
  // The count of 1 and the single path show that the links are passed over without a line of their
  // own and without changing the exit code.
  EXPECT_EQ(run.out, "C:\\CrashDump\\a.dmp\r\n1 File(s) copied\r\n");
  EXPECT_TRUE(fs::exists(c / "d" / "CrashDump" / "a.dmp"));
  std::error_code ec;
  // symlink_status looks at the name itself and not at what it points to, so even a copied link
  // with no target would be found here.
  EXPECT_FALSE(fs::exists(fs::symlink_status(c / "d" / "CrashDump" / "link", ec)));
  EXPECT_FALSE(fs::exists(fs::symlink_status(c / "d" / "CrashDump" / "file-link", ec)));
}

}  // namespace
