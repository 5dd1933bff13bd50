// Output as the Windows tools write it: lines ended by CR LF, written at once
// (a transcript file may be shared with another writer).
#pragma once

#include <string>

namespace tools {

void Line(const std::string& text);
void ErrorLine(const std::string& text);

}  // namespace tools
