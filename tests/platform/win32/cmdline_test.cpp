#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "win32/cmdline.h"
#include "win32/module.h"

namespace {

using Args = std::vector<std::wstring>;

Args Split(const wchar_t* line) {
  int count = -1;
  LPWSTR* argv = CommandLineToArgvW(line, &count);
  EXPECT_NE(argv, nullptr);
  Args args;
  for (int i = 0; argv && i < count; ++i) args.emplace_back(argv[i]);
  if (argv) {
    EXPECT_EQ(argv[count], nullptr);
  }
  LocalFree(argv);
  return args;
}

TEST(CommandLine, SplitsAsWindowsDocumentsIt) {
  const struct {
    const wchar_t* line;
    Args args;
  } cases[] = {
      // The documented table of the C runtime's rules, after a program name.
      {L"prog \"abc\" d e", {L"prog", L"abc", L"d", L"e"}},
      {L"prog a\\\\b d\"e f\"g h", {L"prog", L"a\\\\b", L"de fg", L"h"}},
      {L"prog a\\\\\\\"b c d", {L"prog", L"a\\\"b", L"c", L"d"}},
      {L"prog a\\\\\\\\\"b c\" d e", {L"prog", L"a\\\\b c", L"d", L"e"}},
      {L"prog a\"b\"\" c d", {L"prog", L"ab\" c d"}},
      // Blanks: tabs separate too, runs count once, trailing ones add nothing.
      {L"prog\ta  \t b   ", {L"prog", L"a", L"b"}},
      {L"prog \"\" x", {L"prog", L"", L"x"}},
      {L"prog \"unterminated arg", {L"prog", L"unterminated arg"}},
      // The program name: quotes without escapes, no splitting inside them.
      {L"\"C:\\Program Files\\x.exe\" -n 2", {L"C:\\Program Files\\x.exe", L"-n", L"2"}},
      {L"C:\\dir\\\"x\" y", {L"C:\\dir\\\"x\"", L"y"}},
      {L"\"a\"b c", {L"a", L"b", L"c"}},
      {L" leading blank", {L"", L"leading", L"blank"}},
      {L"ping www.example.com", {L"ping", L"www.example.com"}},
  };
  for (const auto& c : cases) EXPECT_EQ(Split(c.line), c.args) << c.line;

  EXPECT_EQ(win32::SplitCommandLine(L""), Args{});
  int count = 0;
  EXPECT_EQ(CommandLineToArgvW(L"x", nullptr), nullptr);
  LPWSTR* own = CommandLineToArgvW(L"", &count);
  ASSERT_EQ(count, 1);
  wchar_t path[1024];
  GetModuleFileNameW(nullptr, path, 1024);
  EXPECT_STREQ(own[0], path);  // an empty line names the program itself
  LocalFree(own);
}

TEST(CommandLine, QuotedArgumentsSplitBackToThemselves) {
  const Args tricky = {
      L"C:\\Program Files\\tool.exe",
      L"plain",
      L"",
      L"two words",
      L"tab\there",
      L"ends with backslash\\",
      L"C:\\dir\\",
      L"\\\\server\\share\\",
      L"quote\"inside",
      L"\"",
      L"\\\"",
      L"\\\\\"",
      L"back\\\\slashes\\\\ then \"quote\"",
      L"%TEMP% & | < > ^",
  };
  const std::wstring line = win32::BuildCommandLine(tricky);
  EXPECT_EQ(win32::SplitCommandLine(line), tricky) << line;
  EXPECT_EQ(Split(line.c_str()), tricky) << line;

  const struct {
    const wchar_t* arg;
    const wchar_t* quoted;
  } forms[] = {
      {L"plain", L"plain"},
      {L"", L"\"\""},
      {L"a b", L"\"a b\""},
      {L"C:\\dir\\", L"C:\\dir\\"},         // no blank, no quote: left alone
      {L"C:\\my dir\\", L"\"C:\\my dir\\\\\""},  // backslashes before the closing quote double
      {L"say \"hi\"", L"\"say \\\"hi\\\"\""},
  };
  for (const auto& f : forms) EXPECT_EQ(win32::QuoteCommandLineArgument(f.arg), f.quoted) << f.arg;
}

TEST(CommandLine, ThisProcessHasOne) {
  const std::wstring line = GetCommandLineW();
  ASSERT_FALSE(line.empty());
  // The same text on every call, naming this program first.
  EXPECT_EQ(GetCommandLineW(), GetCommandLineW());
  const Args args = win32::SplitCommandLine(line);
  ASSERT_FALSE(args.empty());
  EXPECT_NE(args[0].find(L"win32_cmdline_test"), std::wstring::npos) << line;
}

}  // namespace
