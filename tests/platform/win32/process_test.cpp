/*
 * Checks the Windows-style process, pipe, module name and environment calls against real child
 * processes and real files. The process tests use a fixture that gives each test its own host
 * root, and most child output is gathered by a helper that starts a command line with both output
 * streams on one pipe and reads until the pipe breaks. One test starts the test program itself,
 * which then prints its command line and ends before main. Environment variables belong to the
 * whole process, so tests that set one remove it again for the tests that follow.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <filesystem>
#include <memory>
#include <fstream>
#include <future>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "support/host_root.h"
#include "win32/cmdline.h"
#include "win32/environment.h"
#include "win32/errors.h"
#include "win32/file_io.h"
#include "win32/handles.h"
#include "win32/host.h"
#include "win32/module.h"
#include "win32/process.h"
#include "win32/sync.h"
#include "win32/text.h"
#include "win32/threads.h"

namespace fs = std::filesystem;

namespace {

// Started as a child of these tests with this variable set, the test program
// prints its own command line as GetCommandLineW gives it, and ends.
constexpr const char* kChildMode = "WIN32_PROCESS_TEST_PRINT_COMMAND_LINE";
// The initializer runs before main, so in a child nothing of googletest's own output gets mixed
// into the line. The flush is needed because _Exit need not write out stdio buffers. In a normal
// run the variable is unset and this is just false.
[[maybe_unused]] const bool g_childMode = [] {
  if (!std::getenv(kChildMode)) return false;
  const std::string line = win32::WideToUtf8(GetCommandLineW());
  std::fwrite(line.data(), 1, line.size(), stdout);
  std::fflush(stdout);
  std::_Exit(0);
}();

// In milliseconds; the bound for reading a child's output and for waiting for its end.
constexpr DWORD kEndsWithin = 10000;

// The error is recorded whether or not the start succeeded, so it has a meaning just when started
// is false; the exit code and output are filled in after a successful start.
struct ChildRun {
  bool started = false;
  DWORD error = 0;
  DWORD exitCode = 0;
  std::string output;
};

// Runs a command line with standard output and error into one pipe and reads
// it to its end, as a caller that collects a tool's output does.
ChildRun RunCollecting(const std::wstring& commandLine, const wchar_t* folder = nullptr, LPVOID environment = nullptr,
                  DWORD flags = CREATE_NO_WINDOW) {
  ChildRun run;
  HANDLE readEnd = nullptr, writeEnd = nullptr;
  // TRUE makes the pipe's handles inheritable, which the child needs to get the write end.
  SECURITY_ATTRIBUTES sa{sizeof sa, nullptr, TRUE};
  EXPECT_TRUE(CreatePipe(&readEnd, &writeEnd, &sa, 2048));
  STARTUPINFOW si;
  GetStartupInfoW(&si);
  si.dwFlags = STARTF_USESTDHANDLES | STARTF_USESHOWWINDOW;
  si.wShowWindow = 0;
  si.hStdOutput = writeEnd;
  si.hStdError = writeEnd;
  PROCESS_INFORMATION pi;
  // CreateProcessW takes a writable command line, so it gets a copy of its own.
  std::wstring line = commandLine;
  run.started = CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE, flags, environment, folder, &si, &pi);
  // Read before the CloseHandle below, which could change the last error.
  run.error = GetLastError();
  // If this process kept its write end open, the loop below would never see the pipe end.
  CloseHandle(writeEnd);  // the child holds the only write end now
  if (run.started) {
    // Reads what waits until the pipe reports its end, within a bound.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kEndsWithin);
    char buffer[4096];
    for (;;) {
      DWORD available = 0, n = 0;
      // Peeking does not block, so the loop can keep an eye on the deadline; a plain ReadFile on
      // an empty pipe would wait as long as the child stays silent. The peek fails once the pipe
      // is empty and has no write end left, and that is the normal way out.
      if (!PeekNamedPipe(readEnd, nullptr, 0, nullptr, &available, nullptr)) {
        EXPECT_EQ(GetLastError(), ERROR_BROKEN_PIPE);
        break;
      }
      if (available > 0) {
        EXPECT_TRUE(ReadFile(readEnd, buffer, sizeof buffer, &n, nullptr));
        run.output.append(buffer, n);
      } else if (std::chrono::steady_clock::now() > deadline) {
        ADD_FAILURE() << "the output never ended";
        // Without this the ReadFile after the loop would block for as long as the child keeps its
        // write end.
        TerminateProcess(pi.hProcess, 1);
        break;
      } else {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
      }
    }
    DWORD n = 0;
    EXPECT_FALSE(ReadFile(readEnd, buffer, sizeof buffer, &n, nullptr));
    EXPECT_EQ(GetLastError(), ERROR_BROKEN_PIPE);
    // The pipe can end a little before the child does, so the exit code is asked for after the
    // wait; earlier it could still be STILL_ACTIVE.
    EXPECT_EQ(WaitForSingleObject(pi.hProcess, kEndsWithin), WAIT_OBJECT_0);
    EXPECT_TRUE(GetExitCodeProcess(pi.hProcess, &run.exitCode));
    CloseHandle(pi.hProcess);
    CloseHandle(pi.hThread);
  }
  CloseHandle(readEnd);
  return run;
}

// Zombie children of this process (started and ended but never waited for).
int Zombies() {
  int zombies = 0;
  const std::string self = std::to_string(::getpid());
  // Entries that are not processes, and processes that end during the scan, give no status lines.
  // Both strings then stay empty and the entry is not counted.
  for (const auto& entry : fs::directory_iterator("/proc")) {
    std::ifstream status(entry.path() / "status");
    std::string line, state, ppid;
    while (std::getline(status, line)) {
      if (line.rfind("State:", 0) == 0) state = line;
      if (line.rfind("PPid:", 0) == 0) ppid = line.substr(5);
    }
    // The line reads like "PPid:", a tab and the number, so the tab is still in front after the
    // cut at 5 and has to go before the comparison.
    ppid.erase(0, ppid.find_first_not_of(" \t"));
    if (ppid == self && state.find('Z') != std::string::npos) ++zombies;
  }
  return zombies;
}

// Each test gets a fresh object and with it a host root of its own. C gives the native path of a
// file on that host's drive C.
class ProcessTest : public ::testing::Test {
 protected:
  fs::path C(const std::string& rel) const { return host_.path() / "C" / rel; }
  // A new stream-created file has no execute permission, so the mode is set afterwards. The stream
  // is already closed by then, which matters because Linux refuses to run a file that is open for
  // writing.
  void Script(const std::string& rel, const std::string& body, mode_t mode = 0755) {
    fs::create_directories(C(rel).parent_path());
    std::ofstream(C(rel)) << body;
    ::chmod(C(rel).c_str(), mode);
  }
  testing_support::ScopedHostRoot host_;
};

TEST_F(ProcessTest, OutputAndErrorComeThroughThePipeWithTheExitCode) {
  // Both streams share one pipe, so the two lines arrive in the order in which the shell wrote
  // them.
  const ChildRun run = RunCollecting(L"sh -c \"echo out; echo err 1>&2; exit 3\"");
  ASSERT_TRUE(run.started) << run.error;
  EXPECT_EQ(run.output, "out\nerr\n");
  EXPECT_EQ(run.exitCode, 3u);

  const ChildRun silent = RunCollecting(L"true");
  ASSERT_TRUE(silent.started);
  EXPECT_EQ(silent.output, "");
  EXPECT_EQ(silent.exitCode, 0u);
}

TEST_F(ProcessTest, OutputCanGoToAFileHandle) {
  HANDLE file = CreateFileW(L"C:\\ping.txt", GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  STARTUPINFOW si;
  GetStartupInfoW(&si);
  si.dwFlags = STARTF_USESTDHANDLES;
  si.hStdOutput = file;  // no input and no error handle: those read and write nothing
  PROCESS_INFORMATION pi;
  // With no input handle cat meets the end of its input at once, and with no error handle "lost"
  // goes nowhere, so the file holds the middle line alone.
  std::wstring line = L"sh -c \"cat; echo written; echo lost >&2\"";
  ASSERT_TRUE(CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &si, &pi));
  // The child has its own copy of the handle, so closing this one does not cut off its output.
  CloseHandle(file);
  ASSERT_EQ(WaitForSingleObject(pi.hProcess, kEndsWithin), WAIT_OBJECT_0);
  CloseHandle(pi.hProcess);
  CloseHandle(pi.hThread);
  std::ifstream in(C("ping.txt"));
  EXPECT_EQ(std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()), "written\n");
}

TEST_F(ProcessTest, ArgumentsArriveAsSplitWithoutAShell) {
  // Quotes, escaped quotes and a trailing backslash are taken apart as Windows
  // does; "$HOME", "*" and ";" reach the program as they are.
  const ChildRun run = RunCollecting(L"printf \"[%s]\\n\" \"a b\" q\\\"x C:\\dir\\ $HOME * ;echo");
  ASSERT_TRUE(run.started);
  // printf repeats its format for each argument, so one bracketed line stands for one argument and
  // shows where it begins and ends. The backslash after dir is kept because no quote follows it.
  EXPECT_EQ(run.output, "[a b]\n[q\"x]\n[C:\\dir\\]\n[$HOME]\n[*]\n[;echo]\n");
}

TEST_F(ProcessTest, TheChildSeesItsCommandLineExactlyAsGiven) {
  const std::wstring self = win32::Utf8ToWide(fs::read_symlink("/proc/self/exe").string());
  // The double spaces and the doubled quotes would be lost if the line were put together again
  // from split arguments.
  const std::wstring line = L"\"" + self + L"\"  echo  \"a b\"  \"x\"\"y\"";
  ::setenv(kChildMode, "1", 1);
  const ChildRun run = RunCollecting(line);
  ::unsetenv(kChildMode);
  ASSERT_TRUE(run.started);
  EXPECT_EQ(run.output, win32::WideToUtf8(line));
}

TEST_F(ProcessTest, TheWorkingFolderIsHonoured) {
  fs::create_directories(C("work/here"));
  // The folder was made in lower case and is named here with capitals, so the lookup has to ignore
  // case. Since pwd -P prints the path with links resolved, the expected side is made canonical
  // too.
  const ChildRun run = RunCollecting(L"pwd -P", L"C:\\Work\\Here");
  ASSERT_TRUE(run.started);
  EXPECT_EQ(run.output, fs::canonical(C("work/here")).string() + "\n");

  // A missing working folder has its own error, different from that of a missing program.
  const ChildRun missing = RunCollecting(L"pwd", L"C:\\work\\none");
  EXPECT_FALSE(missing.started);
  EXPECT_EQ(missing.error, ERROR_DIRECTORY);
}

TEST_F(ProcessTest, ProgramsAreFoundWithOrWithoutTheirExeEnding) {
  Script("Tools/hello", "#!/bin/sh\necho \"hello $1\"\n");
  // The file is called hello without an ending, so the .exe in the request has to be dropped to
  // find it.
  const ChildRun byPath = RunCollecting(L"C:\\Tools\\hello.exe world");
  ASSERT_TRUE(byPath.started) << byPath.error;
  EXPECT_EQ(byPath.output, "hello world\n");

  // A bare name is looked for in the program folder first.
  ::setenv(win32::host::kProgramDirVariable, C("Tools").c_str(), 1);
  // The capitals show that a bare name is matched without regard to case as well.
  const ChildRun bare = RunCollecting(L"HELLO.EXE there");
  ::unsetenv(win32::host::kProgramDirVariable);
  ASSERT_TRUE(bare.started) << bare.error;
  EXPECT_EQ(bare.output, "hello there\n");

  // The host's system folder, where the stand-ins of the Windows tools live.
  Script("Windows/System32/whoareyou", "#!/bin/sh\necho system\n");
  const ChildRun system = RunCollecting(L"whoareyou.exe");
  ASSERT_TRUE(system.started) << system.error;
  EXPECT_EQ(system.output, "system\n");
}

TEST_F(ProcessTest, AProgramThatCannotStartFailsCleanly) {
  Script("Tools/notes.txt", "just text\n", 0644);
  // Marked executable, but its ten bytes are neither a program nor a script, so the start gets
  // past the permission check and fails on the format. The text file above has mode 0644 and
  // already fails on the permission.
  Script("Tools/broken", std::string("\x7f\x01\x02garbage", 10), 0755);
  const struct {
    const wchar_t* line;
    DWORD error;
  } cases[] = {
      {L"no-such-program-kt590 --help", ERROR_FILE_NOT_FOUND},
      {L"C:\\Tools\\missing.exe", ERROR_FILE_NOT_FOUND},
      {L"\"\" x", ERROR_FILE_NOT_FOUND},
      {L"C:\\Tools\\notes.txt", ERROR_ACCESS_DENIED},
      {L"C:\\Tools\\broken.exe", ERROR_BAD_EXE_FORMAT},
  };
  // A start that fails after a child process was made could leave that child behind unwaited, so
  // the count is compared before and after all cases.
  const int zombiesBefore = Zombies();
  for (const auto& c : cases) {
    STARTUPINFOW si;
    GetStartupInfoW(&si);
    // Filled with ones so that the checks below can tell a structure cleared by the failed call
    // from one left untouched.
    PROCESS_INFORMATION pi{reinterpret_cast<HANDLE>(1), reinterpret_cast<HANDLE>(1), 1, 1};
    std::wstring line = c.line;
    EXPECT_FALSE(CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi))
        << c.line;
    EXPECT_EQ(GetLastError(), c.error) << c.line;
    EXPECT_EQ(pi.hProcess, nullptr);
    EXPECT_EQ(pi.dwProcessId, 0u);
  }
  EXPECT_EQ(Zombies(), zombiesBefore);
}

TEST_F(ProcessTest, TerminateProcessEndsASleepingChildWithTheGivenCode) {
  STARTUPINFOA si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi;
  // An array and not a pointer to a literal, because the command line parameter is writable.
  char line[] = "sleep 30";
  ASSERT_TRUE(CreateProcessA(nullptr, line, nullptr, nullptr, FALSE, CREATE_NEW_CONSOLE, nullptr, nullptr, &si, &pi));
  EXPECT_GT(GetProcessId(pi.hProcess), 0u);
  EXPECT_EQ(GetProcessId(pi.hProcess), pi.dwProcessId);
  EXPECT_EQ(WaitForSingleObject(pi.hProcess, 50), WAIT_TIMEOUT);
  DWORD code = 0;
  ASSERT_TRUE(GetExitCodeProcess(pi.hProcess, &code));
  EXPECT_EQ(code, STILL_ACTIVE);

  // The child would sleep for 30 seconds, so an end within 5 shows that it was terminated and did
  // not just run out.
  const auto start = std::chrono::steady_clock::now();
  ASSERT_TRUE(TerminateProcess(pi.hProcess, 42));
  // The thread handle must become signalled with the process; TRUE asks for both.
  HANDLE both[] = {pi.hProcess, pi.hThread};
  ASSERT_EQ(WaitForMultipleObjects(2, both, TRUE, kEndsWithin), WAIT_OBJECT_0);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
  ASSERT_TRUE(GetExitCodeProcess(pi.hProcess, &code));
  EXPECT_EQ(code, 42u);
  // The process has already ended, so a second termination is refused.
  EXPECT_FALSE(TerminateProcess(pi.hProcess, 1));
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  CloseHandle(pi.hProcess);
  CloseHandle(pi.hThread);
}

TEST_F(ProcessTest, AnEnvironmentBlockReplacesTheParentsButKeepsTheHost) {
  ::setenv("KT590_PARENT_ONLY", "1", 1);
  // The length is given because the text contains nulls: 8 characters and a null, then 7 and a
  // null, make 17. The null added after them is the empty string that ends the block.
  const std::wstring wideBlock = std::wstring(L"FOO=wide\0BAR=two\0", 17) + L'\0';
  const ChildRun wide = RunCollecting(L"env", nullptr, const_cast<wchar_t*>(wideBlock.data()),
                                 CREATE_UNICODE_ENVIRONMENT);
  const std::string narrowBlock = std::string("FOO=narrow\0", 11) + '\0';
  // Without CREATE_UNICODE_ENVIRONMENT the block is taken as narrow characters.
  const ChildRun narrow = RunCollecting(L"env", nullptr, const_cast<char*>(narrowBlock.data()), 0);
  const ChildRun inherited = RunCollecting(L"env");
  ::unsetenv("KT590_PARENT_ONLY");

  const std::string root = std::string(win32::host::kRootVariable) + "=" + host_.path().string() + "\n";
  // The given variables arrive and the parent's own one does not, yet the host root is there
  // although the block never named it; that keeps the child on the same host.
  EXPECT_NE(wide.output.find("FOO=wide\nBAR=two\n"), std::string::npos) << wide.output;
  EXPECT_NE(wide.output.find(root), std::string::npos);
  EXPECT_EQ(wide.output.find("KT590_PARENT_ONLY"), std::string::npos);
  EXPECT_NE(narrow.output.find("FOO=narrow\n"), std::string::npos);
  EXPECT_NE(narrow.output.find(root), std::string::npos);
  // The check on the other side: without a block the parent's variable does come through, so its
  // absence above is due to the block.
  EXPECT_NE(inherited.output.find("KT590_PARENT_ONLY=1\n"), std::string::npos);
}

// ---------------------------------------------------------------- pipes

TEST(Pipes, ReadEndGivesDataUntilEveryWriteEndIsClosed) {
  HANDLE r = nullptr, w = nullptr;
  ASSERT_TRUE(CreatePipe(&r, &w, nullptr, 0));
  HANDLE w2 = nullptr;
  // A second write end on the same pipe, so that closing the first one is not yet the end of the
  // data.
  ASSERT_TRUE(DuplicateHandle(GetCurrentProcess(), w, GetCurrentProcess(), &w2, 0, FALSE, DUPLICATE_SAME_ACCESS));

  DWORD n = 0, available = 0, peeked = 0;
  ASSERT_TRUE(PeekNamedPipe(r, nullptr, 0, nullptr, &available, nullptr));
  EXPECT_EQ(available, 0u);
  ASSERT_TRUE(WriteFile(w, "hello", 5, &n, nullptr));
  char buffer[16] = {};
  ASSERT_TRUE(PeekNamedPipe(r, buffer, 3, &peeked, &available, nullptr));
  EXPECT_EQ(std::string(buffer, peeked), "hel");
  EXPECT_EQ(available, 5u);  // peeking took nothing away
  ASSERT_TRUE(ReadFile(r, buffer, sizeof buffer, &n, nullptr));
  EXPECT_EQ(std::string(buffer, n), "hel");
  ASSERT_TRUE(ReadFile(r, buffer, sizeof buffer, &n, nullptr));
  EXPECT_EQ(std::string(buffer, n), "lo");

  // A reader blocked on the pipe wakes when the last write end closes. It
  // reads on a thread of its own, so that a reader that never wakes fails the
  // test instead of hanging it.
  CloseHandle(w);
  // The detached thread may outlive this test, so it shares ownership of the promise instead of
  // referring to a local variable.
  auto result = std::make_shared<std::promise<DWORD>>();
  std::future<DWORD> woke = result->get_future();
  std::thread([r, result] {
    char b[16];
    DWORD got = 0;
    result->set_value(ReadFile(r, b, sizeof b, &got, nullptr) ? ERROR_SUCCESS : GetLastError());
  }).detach();
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  // The first write end is closed by now, but the duplicate still holds the pipe open, so the read
  // has to be waiting.
  EXPECT_EQ(woke.wait_for(std::chrono::milliseconds(0)), std::future_status::timeout);  // still blocked
  CloseHandle(w2);
  ASSERT_EQ(woke.wait_for(std::chrono::seconds(5)), std::future_status::ready);
  EXPECT_EQ(woke.get(), ERROR_BROKEN_PIPE);
  EXPECT_FALSE(PeekNamedPipe(r, nullptr, 0, nullptr, &available, nullptr));
  EXPECT_EQ(GetLastError(), ERROR_BROKEN_PIPE);
  CloseHandle(r);
}

TEST(Pipes, WritingToAClosedReadEndFailsWithoutEndingTheProcess) {
  HANDLE r = nullptr, w = nullptr;
  ASSERT_TRUE(CreatePipe(&r, &w, nullptr, 0));
  CloseHandle(r);
  DWORD n = 0;
  EXPECT_FALSE(WriteFile(w, "x", 1, &n, nullptr));
  // A write without a reader gives this error, while a read without a writer gives
  // ERROR_BROKEN_PIPE.
  EXPECT_EQ(GetLastError(), ERROR_NO_DATA);
  sigset_t pending;
  // A POSIX write to such a pipe raises SIGPIPE, which ends a process by default. Getting here
  // shows it did not, and this checks that no blocked signal was left pending to strike later.
  sigpending(&pending);
  EXPECT_FALSE(sigismember(&pending, SIGPIPE));
  EXPECT_FALSE(ReadFile(w, &n, 1, &n, nullptr));  // ends are one-way
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  CloseHandle(w);
}

// ------------------------------------------------------- the program itself

TEST_F(ProcessTest, ModuleFileNameIsTheProgramFolderAndTheExecutable) {
  const std::string exe = fs::read_symlink("/proc/self/exe").filename().string();
  const std::wstring wexe = win32::Utf8ToWide(exe);
  EXPECT_NE(GetModuleHandleW(nullptr), nullptr);

  ::setenv(win32::host::kProgramDirVariable, C("Program Files/Orvessa").c_str(), 1);
  wchar_t path[MAX_PATH];
  // The folder comes from the variable and the file name from the executable that is really
  // running.
  const std::wstring expected = L"C:\\Program Files\\Orvessa\\" + wexe;
  EXPECT_EQ(GetModuleFileNameW(nullptr, path, MAX_PATH), expected.size());
  EXPECT_EQ(std::wstring(path), expected);
  EXPECT_EQ(GetModuleFileNameW(GetModuleHandleW(nullptr), path, MAX_PATH), expected.size());

  // Too small: cut to size - 1 characters and ended, the result is the size.
  SetLastError(0);
  EXPECT_EQ(GetModuleFileNameW(nullptr, path, 8), 8u);
  EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
  // Seven characters and the ending null fill the size of 8.
  EXPECT_EQ(std::wstring(path), L"C:\\Prog");
  char narrow[MAX_PATH];
  EXPECT_EQ(GetModuleFileNameA(nullptr, narrow, MAX_PATH), expected.size());
  EXPECT_EQ(win32::Utf8ToWide(narrow), expected);

  // Outside the host: cutting at the last backslash still gives the folder,
  // which maps back to where the program is.
  ::setenv(win32::host::kProgramDirVariable, "/opt/orvessa", 1);
  ASSERT_GT(GetModuleFileNameW(nullptr, path, MAX_PATH), 0u);
  // The leading slash stays and the later ones become backslashes, so a caller that cuts at the
  // last backslash is left with the folder.
  EXPECT_EQ(std::wstring(path), L"/opt\\orvessa\\" + wexe);
  const std::wstring text(path);
  EXPECT_EQ(win32::host::ToNative(text.substr(0, text.rfind(L'\\') + 1) + L"Orvessa.log"),
            "/opt/orvessa/Orvessa.log");
  ::unsetenv(win32::host::kProgramDirVariable);

  EXPECT_EQ(GetModuleFileNameW(reinterpret_cast<HMODULE>(0x1234), path, MAX_PATH), 0u);
  EXPECT_EQ(GetLastError(), ERROR_MOD_NOT_FOUND);
}

// ------------------------------------------------------ environment variables

TEST(Environment, VariablesAreCaseInsensitiveAndSizedAsOnWindows) {
  ASSERT_TRUE(SetEnvironmentVariableW(L"Kt590_Test_Var", L"value"));
  wchar_t buffer[16];
  // On success the result leaves out the ending null, so "value" gives 5. A buffer of 5 has no
  // room for that null, and the next call then returns 6, which includes it.
  EXPECT_EQ(GetEnvironmentVariableW(L"KT590_TEST_VAR", buffer, 16), 5u);
  EXPECT_STREQ(buffer, L"value");
  EXPECT_EQ(GetEnvironmentVariableW(L"kt590_test_var", buffer, 5), 6u);  // too small: the size needed
  char narrow[16];
  EXPECT_EQ(GetEnvironmentVariableA("KT590_test_VAR", narrow, 16), 5u);
  EXPECT_STREQ(narrow, "value");

  ASSERT_TRUE(SetEnvironmentVariableA("KT590_TEST_VAR", "other"));  // the same variable
  EXPECT_EQ(GetEnvironmentVariableW(L"Kt590_Test_Var", buffer, 16), 5u);
  EXPECT_STREQ(buffer, L"other");

  // A null value removes the variable, whatever the case of the name it was set with.
  ASSERT_TRUE(SetEnvironmentVariableW(L"KT590_TEST_VAR", nullptr));
  EXPECT_EQ(GetEnvironmentVariableW(L"Kt590_Test_Var", buffer, 16), 0u);
  EXPECT_EQ(GetLastError(), ERROR_ENVVAR_NOT_FOUND);
  // The equals sign separates name from value, so it cannot be part of a name.
  EXPECT_FALSE(SetEnvironmentVariableW(L"A=B", L"x"));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

TEST(Environment, ExpandReplacesKnownNamesAndKeepsTheRest) {
  ASSERT_TRUE(SetEnvironmentVariableW(L"KT590_DIR", L"C:\\Logs"));
  // An unknown name keeps its percent signs, and so do a lone percent sign and an empty pair. The
  // row with both kinds shows that an unknown name does not stop a later known one from being
  // replaced.
  const struct {
    const wchar_t* in;
    const wchar_t* out;
  } cases[] = {
      {L"%KT590_DIR%\\x.txt", L"C:\\Logs\\x.txt"},
      {L"%kt590_dir%%KT590_DIR%", L"C:\\LogsC:\\Logs"},
      {L"%KT590_NOT_SET%\\x", L"%KT590_NOT_SET%\\x"},
      {L"100%", L"100%"},
      {L"%%", L"%%"},
      {L"a %KT590_NOT_SET% %KT590_DIR% b", L"a %KT590_NOT_SET% C:\\Logs b"},
      {L"", L""},
  };
  for (const auto& c : cases) {
    wchar_t out[64];
    const DWORD needed = ExpandEnvironmentStringsW(c.in, out, 64);
    // The result counts the ending null, so the first row, which expands to 13 characters, gives
    // 14.
    EXPECT_EQ(needed, std::wcslen(c.out) + 1) << c.in;
    EXPECT_STREQ(out, c.out) << c.in;
  }
  wchar_t tiny[4] = L"abc";
  // The expansion has 7 characters and needs 8 with its null. With room for 4 the call returns the
  // needed size and the old text stays.
  EXPECT_EQ(ExpandEnvironmentStringsW(L"%KT590_DIR%", tiny, 4), 8u);
  EXPECT_STREQ(tiny, L"abc");
  char narrow[32];
  EXPECT_EQ(ExpandEnvironmentStringsA("[%KT590_DIR%]", narrow, 32), 10u);
  EXPECT_STREQ(narrow, "[C:\\Logs]");
  SetEnvironmentVariableW(L"KT590_DIR", nullptr);
}

}  // namespace
