// The argument list of a set command, "=a,b,c": its items, blanks trimmed,
// and their reading as whole decimal numbers.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace sim {

// The items after "=", split at commas; false when the text is not a set.
bool SetItems(std::string_view args, std::vector<std::string>& items);
// Every item read as a whole number in [-2^31, 2^31); false when one is not
// (an empty item included).
bool ItemNumbers(const std::vector<std::string>& items, std::vector<long long>& out);

}  // namespace sim
