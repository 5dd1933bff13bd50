// The table from processor model numbers (or distinctive parts of them) to
// the microarchitecture's codename, for the processors of one vendor.
#pragma once

#include <cstddef>
#include <map>
#include <string>

// Keys in plain byte order: on a common prefix the shorter key comes first.
using CpuCodenameMap = std::map<std::string, std::string>;

// The vendor identification of leaf 0 that the table's keys belong to.
inline constexpr const char* kCpuCodenameVendor = "GenuineIntel";
inline constexpr const char* kUnknownCodename = "UNKNOWN";

// Filled by BuildCpuCodenameTable; empty before its first call.
extern CpuCodenameMap g_cpuCodenameTable;
// The number of key/codename pairs the fill assigns (one key comes twice).
extern const std::size_t kCpuCodenameAssignments;

// Assigns every pair (insert or overwrite); a second run changes nothing.
void BuildCpuCodenameTable();

// The codename of the first key in the table's order that occurs in the brand
// text (byte for byte, case counting), or "UNKNOWN".
std::string LookupCpuCodename(const std::string& brand);
std::string LookupCpuCodename(const std::string& brand, const CpuCodenameMap& table);
