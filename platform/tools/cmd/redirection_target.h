// What the path of an output redirection names: the null device ("nul", in
// any folder, with any extension, in any letter case, as the interpreter
// reads it), a native absolute path (which lies outside every drive of the
// host and is refused), or an ordinary file.
#pragma once

#include <string_view>

namespace cmd {

bool IsNullDevice(std::string_view path);
bool IsNativeAbsolutePath(std::string_view path);

}  // namespace cmd
