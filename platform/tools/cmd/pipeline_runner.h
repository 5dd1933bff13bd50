// Runs one command text: expands it, splits it into a pipeline, opens the
// redirections in the order written (the last one of a command gets its
// output) and starts every command at once, the interpreter's own on a thread
// and the others through the process layer with the rest of their text
// unchanged. Returns the exit code of the last command.
#pragma once

#include <string>

namespace cmd {

int RunCommandText(const std::string& text);

}  // namespace cmd
