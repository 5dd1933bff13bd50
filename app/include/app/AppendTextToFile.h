// Appends narrow text to the end of a file, creating the file when it is
// missing and never truncating it. Returns 1, or -1 when the file cannot be
// opened (nothing is written then).
#pragma once

#include <string>

int AppendTextToFile(const std::wstring& path, const std::string& text);
