// logman stand-in: trace sessions on the host root (see logman_command.h,
// logman_verbs.h, session_writer.h and autologger.h). "logman --boot" plays
// a boot of the host for kt590-host: every configured autologger starts.
#include <string>
#include <vector>

#include "common/tool_words.h"
#include "logman/autologger.h"
#include "logman/logman_command.h"
#include "logman/logman_verbs.h"
#include "logman/session_writer.h"

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  if (args.size() == 2 && args[0] == logman::kWriterVerb) return logman::RunWriter(args[1]);
  if (args.size() == 1 && args[0] == "--boot") {
    logman::BootAutologgers();
    return 0;
  }
  return logman::RunCommand(logman::ParseCommand(args));
}
