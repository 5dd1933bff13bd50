// The folder and open-file dialogs on the headless display (scripted,
// journaled, safe with small buffers) and ShellExecute's refusals.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "support/host_root.h"
#include "win32/message_box.h"
#include "win32/shell_dialogs.h"
#include "win32/shell_execute.h"
#include "window_test_util.h"

using namespace window_test;

namespace {

// Drives the dialogs with queued answers and then checks three things: the value each call
// returns, the buffers it fills, and the line it leaves in the journal. A test queues its answers
// first, since each dialog call takes the next one in order. JournalLines rereads the whole
// journal file on every call, so the line counts cover everything since the test began.
std::vector<std::string> JournalLines() {
  std::ifstream in(win32::msgbox::JournalPath());
  std::vector<std::string> lines;
  for (std::string l; std::getline(in, l);) lines.push_back(l);
  return lines;
}

class ShellDialogs : public ::testing::Test {
 protected:
  // Built anew for each test before its body runs; the "C" directory beneath it serves as drive
  // C:.
  testing_support::ScopedHostRoot root_;
};

std::wstring BrowseFolder() {
  wchar_t name[MAX_PATH] = {};
  BROWSEINFOW bi{};
  bi.lpszTitle = L"Please Browse Save Path";
  bi.ulFlags = BIF_RETURNONLYFSDIRS | BIF_DONTGOBELOWDOMAIN | BIF_EDITBOX;
  bi.pszDisplayName = name;
  PIDLIST_ABSOLUTE pidl = SHBrowseForFolderW(&bi);
  if (!pidl) return L"<cancel>";
  wchar_t path[MAX_PATH] = {};
  const BOOL ok = SHGetPathFromIDListW(pidl, path);
  // The caller owns the returned list, so it is freed before the result is looked at, whether or
  // not the conversion worked.
  CoTaskMemFree(pidl);
  return ok ? path : L"<no path>";
}

TEST_F(ShellDialogs, FolderBrowserTakesScriptedAnswersAndCancelsWithoutOne) {
  // 3 + 300 = 303 characters, more than the 260 of MAX_PATH.
  const std::wstring longPath = L"C:\\" + std::wstring(300, L'a');
  win32::dialogs::SetScriptedAnswers({L"C:\\out\\logs", L"", longPath});
  EXPECT_EQ(BrowseFolder(), L"C:\\out\\logs");
  EXPECT_EQ(BrowseFolder(), L"<cancel>");
  EXPECT_EQ(BrowseFolder(), L"<no path>");  // longer than the MAX_PATH buffer: refused, not overrun
  EXPECT_EQ(BrowseFolder(), L"<cancel>");   // script used up
  const auto lines = JournalLines();
  ASSERT_EQ(lines.size(), 4u);
  // Fields are separated by tabs, and a backslash in a value is written doubled.
  EXPECT_EQ(lines[0], "Please Browse Save Path\t\tFOLDER\tC:\\\\out\\\\logs");
  EXPECT_EQ(lines[1], "Please Browse Save Path\t\tFOLDER\tCANCEL");
  EXPECT_FALSE(SHGetPathFromIDListW(nullptr, nullptr));
}

TEST_F(ShellDialogs, OpenFileDialogHonoursItsFlagsAndBuffer) {
  std::filesystem::create_directories(root_.path() / "C" / "cfg");
  // The temporary stream closes at the end of the statement, so the file is complete before the
  // dialog looks for it.
  std::ofstream(root_.path() / "C" / "cfg" / "table.xml") << "<x/>";
  win32::dialogs::SetScriptedAnswers({L"C:\\cfg\\table.xml", L"C:\\cfg\\missing.xml", L"C:\\cfg\\table.xml"});
  wchar_t file[MAX_PATH] = {};
  OPENFILENAMEW ofn{};
  ofn.lStructSize = sizeof(ofn);
  // Pairs of label and pattern, each ended by a NUL; the literal's own terminator adds the second
  // NUL that ends the list.
  ofn.lpstrFilter = L"XML Files(*XML)\0*.XML\0All Files(*.*)\0*.*\0";
  ofn.nFilterIndex = 1;
  ofn.lpstrFile = file;
  ofn.nMaxFile = MAX_PATH;
  ofn.lpstrInitialDir = L"C:\\cfg";
  ofn.Flags = OFN_EXPLORER | OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST;
  ASSERT_TRUE(GetOpenFileNameW(&ofn));
  EXPECT_STREQ(file, L"C:\\cfg\\table.xml");
  // "C:\cfg\" fills indexes 0 to 6, so the name starts at 7; "table." takes six more, so the
  // extension starts at 13.
  EXPECT_EQ(ofn.nFileOffset, 7);
  EXPECT_EQ(ofn.nFileExtension, 13);
  EXPECT_FALSE(GetOpenFileNameW(&ofn));  // the file must exist
  wchar_t tiny[8] = {};
  ofn.lpstrFile = tiny;
  // Counted in characters, not bytes: the 16-character path plus its terminator needs 17.
  ofn.nMaxFile = 8;
  EXPECT_FALSE(GetOpenFileNameW(&ofn));
  EXPECT_EQ(CommDlgExtendedError(), FNERR_BUFFERTOOSMALL);
  const auto lines = JournalLines();
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0], "Open\tC:\\\\cfg\tOPENFILE\tC:\\\\cfg\\\\table.xml");
  EXPECT_EQ(lines[1], "Open\tC:\\\\cfg\tOPENFILE\tREFUSED C:\\\\cfg\\\\missing.xml");
}

TEST_F(ShellDialogs, ShellExecuteRefusesMissingTargetsAndOtherVerbs) {
  // The returned HINSTANCE is really a number; values above 32 mean success.
  auto code = [](HINSTANCE h) { return reinterpret_cast<INT_PTR>(h); };
  EXPECT_EQ(code(ShellExecuteW(nullptr, L"open", L"C:\\no\\such\\folder", nullptr, nullptr, SW_SHOWNORMAL)), SE_ERR_FNF);
  std::filesystem::create_directories(root_.path() / "C" / "export");
  // The folder exists by now, so only the verb can cause this refusal.
  EXPECT_EQ(code(ShellExecuteW(nullptr, L"print", L"C:\\export", nullptr, nullptr, SW_SHOWNORMAL)), SE_ERR_NOASSOC);
  // No opener on the PATH: an error, not a success, and no shell is asked;
  // a box tells the user and shows the folder, in one separator form.
  const std::string oldPath = std::getenv("PATH") ? std::getenv("PATH") : "";
  setenv("PATH", root_.path().c_str(), 1);
  // The two refusals above wrote nothing, so the box below is the only entry.
  EXPECT_TRUE(JournalLines().empty());
  EXPECT_EQ(code(ShellExecuteW(nullptr, L"open", L"C:/export", nullptr, nullptr, SW_SHOWNORMAL)), SE_ERR_NOASSOC);
  const auto boxes = JournalLines();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].rfind("Open\tNo program is installed to open folders", 0), 0u) << boxes[0];
  EXPECT_NE(boxes[0].find("cannot be shown:\\n\\nC:\\\\export\tOK\tIDOK"), std::string::npos) << boxes[0];
  // A fake opener proves the path is handed over as one argument.
  const auto opener = root_.path() / "xdg-open";
  const auto seen = root_.path() / "seen.txt";
  // Writes the argument count and the first argument on separate lines, to be read back below.
  std::ofstream(opener) << "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$1\" > '" << seen.string() << "'\n";
  std::filesystem::permissions(opener, std::filesystem::perms::owner_all);
  std::filesystem::create_directories(root_.path() / "C" / "a b; touch x");
  EXPECT_GT(code(ShellExecuteW(nullptr, L"open", L"C:\\a b; touch x", nullptr, nullptr, SW_SHOWNORMAL)), 32);
  setenv("PATH", oldPath.c_str(), 1);
  // The opener runs on its own, so wait up to 200 * 10 ms; the file can exist before its text
  // does, hence the extra sleep.
  for (int i = 0; i < 200 && !std::filesystem::exists(seen); ++i) Sleep(10);
  Sleep(20);
  std::ifstream in(seen);
  std::string count, arg;
  std::getline(in, count);
  std::getline(in, arg);
  EXPECT_EQ(count, "1");
  EXPECT_EQ(arg, (root_.path() / "C" / "a b; touch x").string());
  EXPECT_FALSE(std::filesystem::exists(root_.path() / "x"));
}

}  // namespace
