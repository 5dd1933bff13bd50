// xcopy: copies a file, a wildcard's matches or a folder's files (with /E
// the folder's whole tree, empty folders included) to a file or into a
// folder. The words are read as xcopy reads them: "D\" is the folder D, not
// an escaped quote. A destination that does not exist and does not end in a
// backslash makes it ask whether it names a file or a folder; the answer is
// read from `input`. Symbolic links are neither followed nor copied.
// Exit codes: 0 copied, 4 nothing to copy or a copy failed.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace xcopy {

struct Io {
  std::function<void(const std::string&)> line;  // one output line, without its CR LF
  std::function<int()> readChar;                 // the next input character, or -1 at the end
};

int RunXcopy(const std::vector<std::string>& words, const Io& io);

}  // namespace xcopy
