// The command interpreter stand-in, run as the service runs it ("cmd /c ...")
// through the process layer in a fresh host root: tables of command lines with
// the files, output and exit codes they give.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <utility>
#include <vector>

#include "cmd/command_text.h"
#include "support/host_root.h"
#include "support/tool_run.h"
#include "platform/tools/command_table.h"

namespace fs = std::filesystem;
using testing_support::ReadFileText;
using testing_support::RunTool;

namespace {

using namespace tool_tests;

// Runs command lines and checks exit code, standard output, a fragment of standard error and the
// files left behind. Table tests hand their cases to RunTable, which lays each case's starting
// files, runs the line and compares, so cases share no files. The native-path, rmdir and clock
// tests build their own host root, since they need paths outside C, symbolic links or a pattern
// match. The %kt590_cmd_test% cases depend on main, which sets that variable before the tests run.
TEST(CmdTest, EchoAndRedirections) {
  // The redirection is cut out of the text and the blanks around it stay: echo new> gives "new",
  // echo hello > gives "hello " and two spaced redirections give "x  ". In that last case A still
  // ends up empty, because an earlier target is truncated even though only the last one receives
  // output.
  RunTable({
      {"> into a missing folder", {}, R"(echo hello > "C:\d\F")", 1, "", {{"d/F", "-"}},
       "cannot find the path"},
      {"> creates; echo keeps its trailing blank", {{"d/", ""}}, R"(echo hello > "C:\d\F")", 0, "", {{"d/F", "hello \r\n"}}},
      {"> without blanks, right after a quoted argument", {{"d/", ""}}, R"(echo "a b">"C:\d\F")", 0, "",
       {{"d/F", "\"a b\"\r\n"}}},
      {"> truncates", {{"d/F", "old\r\n"}}, R"(echo new> "C:\d\F")", 0, "", {{"d/F", "new\r\n"}}},
      {">> appends", {{"d/F", "old\r\n"}}, R"(echo new >>"C:\d\F")", 0, "", {{"d/F", "old\r\nnew \r\n"}}},
      {">> creates a missing file", {{"d/", ""}}, R"(echo . >> "C:\d\L")", 0, "", {{"d/L", ". \r\n"}}},
      {"two redirections: both made, the last gets it", {{"d/A", "keep?"}}, R"(echo x > "C:\d\A" >>"C:\d\B")", 0,
       "", {{"d/A", ""}, {"d/B", "x  \r\n"}}},
      {"1> is the output", {{"d/", ""}}, R"(echo x 1>C:\d\F)", 0, "", {{"d/F", "x \r\n"}}},
      {"echo .", {}, "echo .", 0, ".\r\n", {}},
      {"bare echo", {}, "echo", 0, "ECHO is on.\r\n", {}},
      {"quotes keep operators", {}, R"(echo "a|b>c&d" x)", 0, "\"a|b>c&d\" x\r\n", {}},
      {"caret escapes, parentheses and ! are literal", {}, "echo a^|b^>c^&d (x) !y!", 0, "a|b>c&d (x) !y!\r\n", {}},
      {"leading quote: first and last quote go", {{"d/", ""}}, R"("echo a b > "C:\d\F"")", 0, "",
       {{"d/F", "a b \r\n"}}},
      {"undefined variables and lone % stay", {}, "echo ihvril_%d.etl and %KT590_NO_SUCH%", 0,
       "ihvril_%d.etl and %KT590_NO_SUCH%\r\n", {}},
      {"a defined variable, any letter case", {}, "echo [%kt590_cmd_test%]", 0, "[v a l]\r\n", {}},
      {"%% stays and the variable after it expands", {}, "echo 5%% %%kt590_cmd_test%", 0, "5%% %v a l\r\n", {}},
      {"> nul keeps nothing", {{"d/", ""}}, R"(echo x > nul)", 0, "", {{"nul", "-"}}},
      {">> NUL: keeps nothing", {{"d/", ""}}, R"(echo x >>NUL:)", 0, "", {{"NUL", "-"}, {"NUL:", "-"}}},
      {"a folder's nul.txt is the null device too", {{"d/", ""}}, R"(echo x > "C:\d\Nul.txt")", 0, "",
       {{"d/Nul.txt", "-"}}},
      {"a name that only begins with nul is a file", {{"d/", ""}}, R"(echo x > C:\d\nulls)", 0, "",
       {{"d/nulls", "x \r\n"}}},
      {"shell syntax is plain text", {{"d/", ""}}, R"(echo $(rmdir C:\d) `rmdir C:\d`; rmdir C:\d)", 0,
       "$(rmdir C:\\d) `rmdir C:\\d`; rmdir C:\\d\r\n", {{"d", "<dir>"}}},
  });
}

TEST(CmdTest, RefusedOperators) {
  // Refusal has to come before execution: in the & case F would exist if the first echo had run
  // before the operator after it was noticed.
  RunTable({
      {"&", {{"d/", ""}}, R"(echo a > C:\d\F & echo b)", 1, "", {{"d/F", "-"}}, "&"},
      {"&&", {}, "echo a && echo b", 1, "", {}, "&&"},
      {"||", {}, "echo a || echo b", 1, "", {}, "||"},
      {"2>", {{"d/", ""}}, R"(echo a 2> C:\d\F)", 1, "", {{"d/F", "-"}}, "2>"},
      {"<", {}, R"(echo a < C:\d\F)", 1, "", {}, "<"},
      {"a pipe into nothing", {}, "echo a |", 1, "", {}, "incorrect"},
      {"a redirection to nothing", {}, "echo a >", 1, "", {}, "incorrect"},
  });
}

// A native path lies outside every drive of the host: the line is refused
// before anything is made, the good redirection beside it included.
TEST(CmdTest, ARedirectionToANativePathIsRefused) {
  testing_support::ScopedHostRoot root;
  fs::create_directories(root.path() / "C" / "d");
  // Appending to the path's text, not joining with /, puts the target beside the root: a root /r
  // gives /r_outside, which is under no drive folder.
  const fs::path outside = root.path().string() + "_outside";
  // The second line puts a valid target first, so checking targets only while opening them one by
  // one would leave F behind.
  for (const std::string& line : {"echo a > " + outside.string(),
                                  R"(echo a > C:\d\F >>")" + outside.string() + "\""}) {
    SCOPED_TRACE(line);
    const auto run = RunTool("cmd /c " + line);
    EXPECT_EQ(run.exitCode, 1u);
    EXPECT_NE(run.err.find("native path"), std::string::npos) << run.err;
    EXPECT_FALSE(fs::exists(outside));
    EXPECT_FALSE(fs::exists(root.path() / "C" / "d" / "F"));
  }
}

TEST(CmdTest, ProgramsPipesAndExitCodes) {
  // printenv prints the variable holding the program's command text, and exits 1 because its other
  // arguments name no variables. The backslash in "D\" does not escape the quote; otherwise >>
  // would count as quoted text and nothing would be redirected. The two cases with false and echo
  // swapped show that the last command decides the exit code.
  RunTable({
      {"a program gets its text unchanged, redirections removed", {{"d/", ""}},
       R"(printenv  KT590_COMMAND_LINE "a  b" "D\">> "C:\d\F")", 1, "",
       {{"d/F", "printenv  KT590_COMMAND_LINE \"a  b\" \"D\\\"\n"}}},
      {"a pipe from a built-in into a program", {{"d/", ""}}, R"(echo f|cat > "C:\d\F")", 0, "",
       {{"d/F", "f\r\n"}}},
      {"the last command's exit code", {}, "echo a | false", 1, "", {}},
      {"the last command's exit code (0)", {}, "false | echo a", 0, "a\r\n", {}},
      {"unknown program", {}, "kt590nosuchtool x", 1, "", {},
       "'kt590nosuchtool' is not recognized as an internal or external command, operable program or batch file."},
  });
}

TEST(CmdTest, FileCommands) {
  // A name clash has two outcomes: copy /y and move /Y replace the target, while rename fails and
  // leaves both files with their own text. The wildcard ignores case, so acpi* takes ACPI1.txt and
  // acpi2.TXT but not other.
  RunTable({
      {"copy into a folder", {{"d/F", "x"}, {"e/", ""}}, R"(copy /y "C:\d\F" "C:\e\")", 0,
       "        1 file(s) copied.\r\n", {{"e/F", "x"}}},
      {"copy replaces", {{"d/F", "new"}, {"e/G", "old"}}, R"(copy /y "C:\d\F" "C:\e\G")", 0,
       "        1 file(s) copied.\r\n", {{"e/G", "new"}}},
      {"wildcard copy, any letter case, name order", {{"d/ACPI1.txt", "1"}, {"d/acpi2.TXT", "2"}, {"d/other", "o"},
       {"e/", ""}}, R"(copy /y "C:\d\acpi*" "C:\e")", 0,
       "C:\\d\\ACPI1.txt\r\nC:\\d\\acpi2.TXT\r\n        2 file(s) copied.\r\n",
       {{"e/ACPI1.txt", "1"}, {"e/acpi2.TXT", "2"}, {"e/other", "-"}}},
      {"copy with nothing matching", {{"d/", ""}, {"e/", ""}}, R"(copy /y "C:\d\acpi*" "C:\e")", 1,
       "        0 file(s) copied.\r\n", {}, "The system cannot find the file specified."},
      {"move replaces", {{"d/a.etl", "new"}, {"e/a.etl", "old"}}, R"(move /Y "C:\d\a.etl" "C:\e\a.etl")", 0,
       "        1 file(s) moved.\r\n", {{"e/a.etl", "new"}, {"d/a.etl", "-"}}},
      {"mkdir makes intermediate folders", {}, R"(mkdir "C:\a\b\c")", 0, "", {{"a/b/c", "<dir>"}}},
      {"mkdir of an existing folder", {{"a/", ""}}, R"(mkdir "C:\a")", 1, "", {},
       "A subdirectory or file C:\\a already exists."},
      {"rename in the source's folder", {{"d/x.tmp.zip", "z"}}, R"(rename "C:\d\x.tmp.zip" x.zip)", 0, "",
       {{"d/x.zip", "z"}, {"d/x.tmp.zip", "-"}}},
      {"rename onto an existing name", {{"d/x.tmp.zip", "new"}, {"d/x.zip", "old"}},
       R"(rename "C:\d\x.tmp.zip" x.zip)", 1, "", {{"d/x.zip", "old"}, {"d/x.tmp.zip", "new"}},
       "A duplicate file name exists, or the file cannot be found."},
      {"rename of a missing file", {{"d/", ""}}, R"(rename "C:\d\x.tmp.zip" x.zip)", 1, "", {{"d/x.zip", "-"}},
       "A duplicate file name exists, or the file cannot be found."},
      {"rmdir /s /q", {{"d/a/b/c.txt", "c"}}, R"(rmdir /s /q "C:\d")", 0, "", {{"d", "-"}}},
  });
}

TEST(CmdTest, RmdirRemovesALinkNotWhatItPointsAt) {
  // A small tree and one big enough to be unlinked by several threads.
  for (const int files : {1, 300}) {
    SCOPED_TRACE(files);
    testing_support::ScopedHostRoot root;
    const fs::path c = root.path() / "C";
    Lay(c, {{"outside/keep.txt", "k"}, {"outside/sub/deep.txt", "d"}});
    // Spreads the files over up to seven subfolders with sizes from 0 to 49 bytes: i = 8 makes
    // d/sub1/x/f8.etl holding eight letters. Even a single file makes sub0/x, which the links
    // below need as their parent.
    for (int i = 0; i < files; ++i)
      Lay(c, {{"d/sub" + std::to_string(i % 7) + "/x/f" + std::to_string(i) + ".etl", std::string(i % 50, 'e')}});
    fs::create_directory_symlink(c / "outside", c / "d" / "sub0" / "link");
    fs::create_directory_symlink(c / "outside", c / "d" / "sub0" / "x" / "deeper link");
    fs::create_symlink(c / "outside" / "keep.txt", c / "d" / "file link");
    // A link whose target does not exist still has to be unlinked, or d would not be empty and
    // could not be removed.
    fs::create_symlink(c / "nowhere", c / "d" / "dangling");
    const auto run = RunTool(R"(cmd /c rmdir /s /q "C:\d")");
    EXPECT_EQ(run.exitCode, 0u) << run.err;
    // symlink_status looks at the entry itself; a plain exists follows a link and reports a
    // dangling one as missing.
    EXPECT_FALSE(fs::exists(fs::symlink_status(c / "d")));
    EXPECT_EQ(ReadFileText((c / "outside" / "keep.txt").string()), "k");
    EXPECT_EQ(ReadFileText((c / "outside" / "sub" / "deep.txt").string()), "d");
  }
  // A link given as the tree: the link goes, the folder stays.
  testing_support::ScopedHostRoot root;
  const fs::path c = root.path() / "C";
  Lay(c, {{"outside/keep.txt", "k"}});
  fs::create_directory_symlink(c / "outside", c / "d");
  EXPECT_EQ(RunTool(R"(cmd /c rmdir /s /q "C:\d")").exitCode, 0u);
  EXPECT_FALSE(fs::exists(fs::symlink_status(c / "d")));
  EXPECT_EQ(ReadFileText((c / "outside" / "keep.txt").string()), "k");
}

// The formatters get a fixed time, so their text is compared exactly; the %time% and %date% run
// reads the real clock, so only its shape can be checked.
TEST(CmdTest, TimeAndDate) {
  SYSTEMTIME t{};
  t.wYear = 2024;
  t.wMonth = 5;
  t.wDay = 6;
  t.wDayOfWeek = 1;
  t.wHour = 9;
  t.wMinute = 5;
  t.wSecond = 7;
  // Hundredths are cut, not rounded: 129 ms gives .12.
  t.wMilliseconds = 129;
  EXPECT_EQ(cmd::TimeText(t), " 9:05:07.12");
  EXPECT_EQ(cmd::DateText(t), "Mon 05/06/2024");
  t.wHour = 23;
  EXPECT_EQ(cmd::TimeText(t), "23:05:07.12");

  testing_support::ScopedHostRoot root;
  fs::create_directories(root.path() / "C" / "d");
  EXPECT_EQ(RunTool(R"(cmd /c echo %time% %date% > "C:\d\F")").exitCode, 0u);
  const std::string line = ReadFileText((root.path() / "C" / "d" / "F").string());
  // The blank before the line end is the one echo keeps in front of >. An hour below ten starts
  // with a blank, which the first class allows.
  EXPECT_TRUE(std::regex_match(line, std::regex(R"([ 12]\d:[0-5]\d:[0-5]\d\.\d\d (Sun|Mon|Tue|Wed|Thu|Fri|Sat) )"
                                                R"([01]\d/[0-3]\d/\d{4} \r\n)")))
      << line;
}

}  // namespace

// The variable must be in the environment before a case launches the interpreter, hence a main of
// its own. The blanks in its value show that expansion keeps them.
int main(int argc, char** argv) {
  ::setenv("KT590_CMD_TEST", "v a l", 1);
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
