/*
 * Splits command text into the commands of a pipeline, each with its remaining text and its output
 * redirections. ParsePipeline makes one pass from left to right, gathering characters into the
 * current command and closing that command at each pipe sign. Quotes and carets decide whether an
 * operator character is plain text. On any error the commands are cleared and only the error is
 * set, so a half-read line is never returned as something to run.
 */
#include "cmd/pipeline_parser.h"

#include "cmd/redirection_target.h"

namespace cmd {

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }
bool IsOperator(char c) { return c == '|' || c == '&' || c == '<' || c == '>'; }

std::string Trimmed(const std::string& s) {
  std::size_t begin = 0, end = s.size();
  while (begin < end && IsBlank(s[begin])) ++begin;
  while (end > begin && IsBlank(s[end - 1])) --end;
  return s.substr(begin, end - begin);
}

}  // namespace

Pipeline ParsePipeline(std::string_view text) {
  Pipeline pipeline;
  PipelineCommand current;
  bool quoted = false;
  auto refuse = [&](const std::string& what) {
    pipeline.commands.clear();
    pipeline.error = "The operator " + what + " is not supported by this command interpreter.";
    return pipeline;
  };
  std::size_t i = 0;
  while (i < text.size()) {
    const char c = text[i];
    if (quoted) {
      if (c == '"') quoted = false;
      // Quotes stay in the command's text, and a caret between them is an ordinary character.
      current.text.push_back(c);
      ++i;
      continue;
    }
    if (c == '"') {
      quoted = true;
      current.text.push_back(c);
      ++i;
    } else if (c == '^') {
      // The caret is dropped and the next character is taken literally, so ^| does not split and
      // ^" does not open a quote. A caret at the very end simply disappears.
      if (i + 1 < text.size()) current.text.push_back(text[i + 1]);
      i += 2;
    } else if (c == '&') {
      return refuse(i + 1 < text.size() && text[i + 1] == '&' ? "&&" : "&");
    } else if (c == '<') {
      return refuse("<");
    } else if (c == '|') {
      if (i + 1 < text.size() && text[i + 1] == '|') return refuse("||");
      if (Trimmed(current.text).empty()) {
        pipeline.commands.clear();
        pipeline.error = "| was unexpected at this time.";
        return pipeline;
      }
      pipeline.commands.push_back(std::move(current));
      current = PipelineCommand{};
      ++i;
    } else if (c == '>') {
      // A lone digit just before the operator names the stream.
      std::string& t = current.text;
      // In "echo 1>f" the 1 follows a blank, so it names the stream and is removed. In "echo a1>f"
      // it belongs to the word and stays.
      if (!t.empty() && t.back() >= '0' && t.back() <= '9' && (t.size() == 1 || IsBlank(t[t.size() - 2]))) {
        if (t.back() != '1') return refuse(std::string(1, t.back()) + ">");
        t.pop_back();
      }
      Redirection r;
      r.append = i + 1 < text.size() && text[i + 1] == '>';
      i += r.append ? 2 : 1;
      if (i < text.size() && text[i] == '&') return refuse(std::string(r.append ? ">>" : ">") + "&");
      while (i < text.size() && IsBlank(text[i])) ++i;
      bool inQuote = false;
      bool any = false;
      while (i < text.size()) {
        const char d = text[i];
        if (d == '"') {
          // Quotes may open and close anywhere in the target and are left out of the path: "my
          // dir"\out.txt becomes my dir\out.txt.
          inQuote = !inQuote;
          any = true;
          ++i;
          continue;
        }
        if (!inQuote && (IsBlank(d) || IsOperator(d))) break;
        if (!inQuote && d == '^' && i + 1 < text.size()) {
          r.path.push_back(text[i + 1]);
          i += 2;
          any = true;
          continue;
        }
        r.path.push_back(d);
        any = true;
        ++i;
      }
      if (!any || r.path.empty()) {
        pipeline.commands.clear();
        pipeline.error = "The syntax of the command is incorrect.";
        return pipeline;
      }
      // A native path would write outside the host's drives.
      if (IsNativeAbsolutePath(r.path)) {
        pipeline.commands.clear();
        pipeline.error = "A redirection to a native path (" + r.path + ") is not supported by this command interpreter.";
        return pipeline;
      }
      // The command goes on after its target, so in "echo a >f b" the b still joins the echo text.
      current.redirections.push_back(std::move(r));
    } else {
      current.text.push_back(c);
      ++i;
    }
  }
  // Catches a pipe with nothing after it. Blank text without a pipe passes and yields one command
  // with blank text and no error.
  if (!pipeline.commands.empty() && Trimmed(current.text).empty()) {
    pipeline.commands.clear();
    pipeline.error = "The syntax of the command is incorrect.";
    return pipeline;
  }
  pipeline.commands.push_back(std::move(current));
  return pipeline;
}

}  // namespace cmd
