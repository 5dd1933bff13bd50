// Splits an expanded command text into the commands of a pipeline and their
// output redirections. Double quotes keep blanks and operator characters
// literal (a backslash is an ordinary character); outside quotes ^ takes the
// next character literally. Supported operators: "|", ">" and ">>" (also
// "1>"), with or without blanks around them. "&", "&&", "||", "<" and a
// redirection of another stream ("2>") are refused, and so is a redirection
// to a native absolute path ("/...").
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace cmd {

struct Redirection {
  std::string path;  // quotes removed
  bool append = false;
};

struct PipelineCommand {
  std::string text;  // the command with its redirections taken out, carets resolved
  std::vector<Redirection> redirections;  // in the order written
};

struct Pipeline {
  std::vector<PipelineCommand> commands;
  std::string error;  // set when the text is refused: the line to print
};

Pipeline ParsePipeline(std::string_view text);

}  // namespace cmd
