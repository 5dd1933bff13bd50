// Keeps the device table of a host root that follows the machine in line
// with it: the first use in a process brings the table up to date, then a
// thread of the layer follows the kernel's device events and brings it up to
// date again after each burst of them. Every process that uses such a table
// follows it; the table's lock makes one of them rescan at a time, and a scan
// that finds nothing new leaves the file alone.
#pragma once

#include <filesystem>

namespace win32::devices::detail {

// Starts following the machine for `hostRoot` when its facts choose the
// machine (once per host root and process; a new host root takes the thread
// over). Does nothing for a simulator's root.
void FollowMachineIfChosen(const std::filesystem::path& hostRoot);

// Rescans the machine under `linuxRoot` into `hostRoot`'s table now; true
// when the table changed.
bool SyncMachineTable(const std::filesystem::path& hostRoot, const std::filesystem::path& linuxRoot);

}  // namespace win32::devices::detail
