// The arguments the 7z.exe wrapper gives the system's 7zz for a Windows
// command line: drive paths mapped onto the host root (also when glued to a
// switch such as -o), each wildcard target expanded here as Windows expands
// it (letter case ignored, name order, symbolic links matched as themselves)
// without the archive being written, and two switches added: -snl stores a
// link as a link instead of following it, -spd stops 7zz from matching
// wildcards again by its own, case-sensitive rules.
#pragma once

#include <string>
#include <vector>

namespace sevenzip {

std::vector<std::string> SevenZipArguments(const std::vector<std::string>& windowsArguments);

}  // namespace sevenzip
