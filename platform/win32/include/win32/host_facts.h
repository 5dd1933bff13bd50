// The host's facts: properties of the simulated machine that tests and a
// person at a terminal set in one file of the host root, <root>/facts.ini, as
// "[Section]" and "Key=value" lines. A missing file or key gives the default.
// The facts are read afresh on every call and hold no state of their own, so
// they can be read during static initialisation (the host root then comes
// from the environment the process was started with).
//
// [Cpu] stands in for the processor identification instruction (__cpuid):
//   Vendor=GenuineIntel         the 12-byte vendor text of leaf 0
//   Brand=Intel(R) Core(TM) ... the brand text of leaves 0x80000002..4
//                               (quoted to keep leading or trailing spaces)
//   HighestExtendedLeaf=0x80000001  the highest extended leaf reported
// A program reads them when its processor record is built, before main.
//
// [FreeBytes] gives a drive's free space, as GetDiskFreeSpaceEx reports it:
//   C=524288000                 the free bytes of drive C (its file system's
//                               own figure when missing)
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace win32::host {

std::filesystem::path FactsPath();

// A whole number (decimal, or hex after "0x"); the default when the value is
// missing or not a number.
long long FactNumber(std::string_view section, std::string_view key, long long defaultValue);

// The text of a fact (trimmed, one pair of enclosing quotes removed);
// nullopt when the file, the section or the key is missing.
std::optional<std::string> FactText(std::string_view section, std::string_view key);

}  // namespace win32::host
