// The host's facts: properties of the simulated machine that tests and a
// person at a terminal set in one file of the host root, <root>/facts.ini, as
// "[Section]" and "Key=value" lines. A missing file or key gives the default.
#pragma once

#include <filesystem>
#include <string_view>

namespace win32::host {

std::filesystem::path FactsPath();

// A whole number (decimal, or hex after "0x"); the default when the value is
// missing or not a number.
long long FactNumber(std::string_view section, std::string_view key, long long defaultValue);

}  // namespace win32::host
