/*
 * Prepares every stage of a pipeline before starting the first: the pipes are made, then each
 * stage's name is split off and its redirections are opened, which take the place of the pipe or
 * standard output. Start then launches the stages in order without waiting, and a last loop joins
 * the threads, waits for the processes and collects their exit codes. Each stage lists the handles
 * it has to close. A process stage gives them up right after the launch, a built-in's stage after
 * the join, because its thread works with those same handles.
 */
#include "cmd/pipeline_runner.h"

#include <thread>
#include <vector>

#include "cmd/builtins.h"
#include "cmd/command_text.h"
#include "cmd/pipeline_parser.h"
#include "cmd/redirection_target.h"
#include "common/tool_output.h"
#include "win32/errors.h"
#include "win32/file_io.h"
#include "win32/handles.h"
#include "win32/process.h"
#include "win32/sync.h"
#include "win32/text.h"

namespace cmd {

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// One command of the pipeline and the handles it was given.
struct Stage {
  std::string text;   // trimmed
  std::string name;   // the program or built-in, quotes removed
  std::string rest;   // the text after the name and its one delimiter
  HANDLE in = nullptr;
  HANDLE out = nullptr;
  std::vector<HANDLE> owned;  // pipe ends and files this stage closes when done
  bool failed = false;        // a redirection could not be opened
  HANDLE process = nullptr;
  std::thread thread;
  DWORD code = 0;
};

// Sets name and rest and then trims text, in that order, because rest is cut from the untrimmed
// text. For "echo  hi " the name is "echo" and rest is " hi ": one blank goes as the delimiter,
// the others stay. A quoted name may hold blanks, and without a closing quote it runs to the end
// of the trimmed text.
void SplitName(Stage& s) {
  std::size_t begin = 0;
  while (begin < s.text.size() && IsBlank(s.text[begin])) ++begin;
  std::size_t end = s.text.size();
  while (end > begin && IsBlank(s.text[end - 1])) --end;
  const std::string trimmed = s.text.substr(begin, end - begin);
  std::size_t i = 0;
  if (!trimmed.empty() && trimmed[0] == '"') {
    const std::size_t close = trimmed.find('"', 1);
    s.name = trimmed.substr(1, close == std::string::npos ? std::string::npos : close - 1);
    i = close == std::string::npos ? trimmed.size() : close + 1;
  } else {
    while (i < trimmed.size() && !IsBlank(trimmed[i])) ++i;
    s.name = trimmed.substr(0, i);
  }
  // The built-ins see their text as written, trailing blanks included.
  const std::size_t after = begin + i;
  s.rest = after < s.text.size() ? s.text.substr(after + 1) : std::string();
  s.text = trimmed;
}

HANDLE OpenRedirection(const Redirection& r) {
  // The null device takes the output and keeps nothing.
  const std::wstring path = IsNullDevice(r.path) ? std::wstring(L"/dev/null") : win32::Utf8ToWide(r.path);
  // Appending opens or creates the file and adds at its end, while plain output empties an
  // existing one. Both share reading and writing, so the file can be opened elsewhere while the
  // command runs.
  return CreateFileW(path.c_str(), r.append ? FILE_APPEND_DATA : GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                     nullptr, r.append ? OPEN_ALWAYS : CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
}

void Start(Stage& s) {
  const Streams streams{s.in, s.out, GetStdHandle(STD_ERROR_HANDLE)};
  // The message was printed when the redirection failed to open, so only the exit code is left to
  // set.
  if (s.failed) {
    s.code = 1;
    return;
  }
  // With no name there is nothing to run: files named by its redirections already exist by now,
  // and the code stays 0.
  if (s.name.empty()) return;
  if (IsBuiltin(s.name)) {
    // The thread outlives this call, so it copies the local streams and refers to the stage, which
    // must stay where it is until the join.
    s.thread = std::thread([&s, streams] { s.code = static_cast<DWORD>(RunBuiltin(s.name, s.rest, streams)); });
    return;
  }
  // CreateProcessW needs a command line it may write to, hence the local copy and data().
  std::wstring line = win32::Utf8ToWide(s.text);
  STARTUPINFOW si{};
  si.cb = sizeof si;
  si.dwFlags = STARTF_USESTDHANDLES;
  si.hStdInput = s.in;
  si.hStdOutput = s.out;
  si.hStdError = streams.err;
  PROCESS_INFORMATION pi{};
  if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &si, &pi)) {
    if (GetLastError() == ERROR_FILE_NOT_FOUND) {
      tools::ErrorLine("'" + s.name +
                       "' is not recognized as an internal or external command, operable program or batch file.");
      s.code = 1;
    } else {
      tools::ErrorLine("Access is denied.");
      s.code = 1;
    }
    return;
  }
  // Closing the thread handle does not end the thread; the process handle is kept for the wait and
  // the exit code.
  CloseHandle(pi.hThread);
  s.process = pi.hProcess;
}

void CloseOwned(Stage& s) {
  for (HANDLE h : s.owned) CloseHandle(h);
  s.owned.clear();
}

}  // namespace

int RunCommandText(const std::string& text) {
  const Pipeline pipeline = ParsePipeline(ExpandVariables(text, ProcessVariable));
  if (!pipeline.error.empty()) {
    tools::ErrorLine(pipeline.error);
    return 1;
  }
  const std::size_t n = pipeline.commands.size();
  // Sized once and not resized later, since running threads hold references to its elements. The
  // lines below need at least one command.
  std::vector<Stage> stages(n);
  // The standard handles are not put in owned, so CloseOwned leaves them open for the next command
  // text.
  stages[0].in = GetStdHandle(STD_INPUT_HANDLE);
  stages[n - 1].out = GetStdHandle(STD_OUTPUT_HANDLE);
  for (std::size_t k = 0; k + 1 < n; ++k) {
    HANDLE readEnd = nullptr, writeEnd = nullptr;
    if (!CreatePipe(&readEnd, &writeEnd, nullptr, 0)) {
      tools::ErrorLine("The pipe could not be made.");
      for (auto& s : stages) CloseOwned(s);
      return 1;
    }
    stages[k].out = writeEnd;
    stages[k].owned.push_back(writeEnd);
    stages[k + 1].in = readEnd;
    stages[k + 1].owned.push_back(readEnd);
  }
  for (std::size_t k = 0; k < n; ++k) {
    Stage& s = stages[k];
    s.text = pipeline.commands[k].text;
    SplitName(s);
    // Each file is made (or truncated) in turn; the last one gets the output.
    for (const Redirection& r : pipeline.commands[k].redirections) {
      const HANDLE h = OpenRedirection(r);
      if (h == INVALID_HANDLE_VALUE) {
        tools::ErrorLine(GetLastError() == ERROR_ACCESS_DENIED ? "Access is denied."
                                                               : "The system cannot find the path specified.");
        s.failed = true;
        break;
      }
      // Replaces the pipe's write end as output, but that end stays in owned and is still closed.
      // In "a > f | b", f gets the output and b reads an empty input.
      s.out = h;
      s.owned.push_back(h);
    }
  }
  for (auto& s : stages) {
    Start(s);
    // A reader sees the end of its input once every copy of the write end is closed, so this copy
    // must go now. A stage that did not start also releases its pipe ends here.
    if (!s.thread.joinable()) CloseOwned(s);
  }
  for (auto& s : stages) {
    if (s.thread.joinable()) {
      s.thread.join();
      CloseOwned(s);
    }
    if (s.process) {
      WaitForSingleObject(s.process, INFINITE);
      GetExitCodeProcess(s.process, &s.code);
      CloseHandle(s.process);
    }
  }
  return static_cast<int>(stages[n - 1].code);
}

}  // namespace cmd
