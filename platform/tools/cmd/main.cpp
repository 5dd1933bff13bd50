// cmd.exe: the command interpreter stand-in. "cmd /c TEXT" runs TEXT: %NAME%
// expansion, pipes, output redirection, the interpreter's own commands and
// other programs through the process layer; nothing ever reaches /bin/sh.
// Exit code: that of the last command.
#include <csignal>
#include <filesystem>
#include <system_error>

#include "cmd/command_text.h"
#include "cmd/pipeline_runner.h"
#include "common/tool_output.h"
#include "win32/cmdline.h"
#include "win32/host.h"
#include "win32/text.h"

int main() {
  // A reader that leaves a pipe early must not end the interpreter.
  std::signal(SIGPIPE, SIG_IGN);
  const std::string line = win32::WideToUtf8(GetCommandLineW());
  const std::string text = cmd::CommandAfterSlashC(line, [](const std::string& name) {
    std::error_code ec;
    return std::filesystem::is_regular_file(win32::host::ToNative(name), ec);
  });
  if (text.empty()) {
    tools::ErrorLine("usage: cmd /c COMMAND");
    return 1;
  }
  return cmd::RunCommandText(text);
}
