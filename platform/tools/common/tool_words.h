// How the Windows tools read their own command lines, where that differs from
// the C run time's split: quotes only group (a backslash before a quote is an
// ordinary character, so "D\" is the folder D\), and the words keep no quotes.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tools {

std::vector<std::string> SplitToolWords(std::string_view text);

// This process's command line after the program's own name, as UTF-8.
std::string CommandLineTail();

// Lower-case copy (ASCII letters only), for letter-case-blind comparisons.
std::string Lower(std::string_view text);
bool SameText(std::string_view a, std::string_view b);

}  // namespace tools
