// The command interpreter's line, from "/c" to the pipeline: the text after
// /c, the %NAME% expansion and the split into commands and redirections.
// Expanding with nothing defined changes nothing; expanding never loops on
// its own output; a pipeline is either refused with a message and no
// commands, or holds commands whose text and redirection paths came from the
// line (never longer than it).
#include <optional>
#include <string>

#include "FuzzInput.h"
#include "cmd/command_text.h"
#include "cmd/pipeline_parser.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzInput in(data, size);
  const std::uint8_t flags = in.Byte();
  const std::string_view line = in.Rest();

  // Whether the quoted text names a program: the input decides, no file
  // system is asked.
  const std::string text = cmd::CommandAfterSlashC(line, [&](const std::string&) { return (flags & 1) != 0; });
  FUZZ_CHECK(text.size() <= line.size());

  const std::string unchanged = cmd::ExpandVariables(text, [](std::string_view) { return std::nullopt; });
  FUZZ_CHECK(unchanged == text);
  // Every name defined as empty: the text can only shrink, and what it
  // shrinks to expands no further when the value holds no '%'.
  const std::string emptied = cmd::ExpandVariables(text, [](std::string_view) { return std::string(); });
  FUZZ_CHECK(emptied.size() <= text.size());
  // A value holding a variable's form is not expanded again.
  const std::string self = cmd::ExpandVariables(text, [](std::string_view) { return std::string("%A%"); });
  FUZZ_CHECK(self.size() <= 3 * text.size());

  const cmd::Pipeline p = cmd::ParsePipeline(text);
  if (!p.error.empty()) {
    FUZZ_CHECK(p.commands.empty());
  } else {
    FUZZ_CHECK(!p.commands.empty());
    std::size_t total = 0;
    for (const auto& c : p.commands) {
      total += c.text.size();
      for (const auto& r : c.redirections) total += r.path.size();
    }
    FUZZ_CHECK(total <= text.size());
  }
  return 0;
}
