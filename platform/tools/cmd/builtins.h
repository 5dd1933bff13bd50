// The interpreter's own commands: echo, copy, move, mkdir (md), rename (ren)
// and rmdir (rd). Paths are Windows paths on the host root; wildcards match
// as Windows matches them. Symbolic links are never followed: a link is not
// copied or moved by a wildcard, and rmdir /s removes a link, not what it
// points at.
#pragma once

#include <optional>
#include <string>

#include "win32/types.h"

namespace cmd {

struct Streams {
  HANDLE in;
  HANDLE out;
  HANDLE err;
};

// Whether `name` (any letter case) is a command of the interpreter's own.
bool IsBuiltin(const std::string& name);

// Runs the built-in `name` with the text after its name (the blank that ends
// the name excluded); returns its exit code.
int RunBuiltin(const std::string& name, const std::string& arguments, const Streams& streams);

}  // namespace cmd
