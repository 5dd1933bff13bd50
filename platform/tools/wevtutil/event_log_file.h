// An .evtx-shaped export of an event log: the file header ("ElfFile"), then
// 64 KB chunks ("ElfChnk") of records (signature 0x2a2a, size, record number,
// time, data, size again) whose data is a plausible event of the channel.
// The header's and chunks' checksums are CRC32s as the format has them.
#pragma once

#include <filesystem>
#include <string>

namespace wevtutil {

// Writes `records` events of `channel`; false when the file cannot be made.
bool WriteEventLog(const std::filesystem::path& file, const std::string& channel, int records);

}  // namespace wevtutil
