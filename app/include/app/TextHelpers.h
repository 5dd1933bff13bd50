// Free text helpers used beside CTextTools.
#pragma once

#include <string>
#include <vector>

// Appends the parts of text between the delimiters (empty parts included);
// the rest after the last delimiter only when it is not empty. An empty
// delimiter splits nothing: the whole text is the one part.
void SplitStdString(const std::string& text, const std::string& delimiter, std::vector<std::string>& parts);

// Exactly `count` wide characters as UTF-8; empty when nothing converts.
std::string WideToUtf8(const wchar_t* text, int count);
