// The records the APT engine exchanges with the META library: the block
// information per route, the receive and send requests and responses, the
// 452-byte APT block, and the PC-side record `TpcSettingV7` of one route and
// bandwidth slot with the two conversions between blocks and records. All
// integers are little-endian; a byte no field names is zero when written.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "module_info/meta_rf/RfCapability.h"

// Per route: how many APT blocks each bandwidth slot holds.
struct AptBlockInfoEntry {
  std::uint16_t routeId = 0;
  std::uint16_t other[4] = {};
  std::uint16_t blockCounts[5] = {};
};
using AptBlockInfo = std::vector<AptBlockInfoEntry>;

// Reads the block information of a RAT in the form the flags choose. 0 on
// success, else the library's code (a count beyond any record gives the
// library's "invalid argument" without a call, with a log line).
int ReadAptBlockInfo(int handle, std::uint32_t rat, const MmrfFlags& flags, AptBlockInfo& out);

// The readers of the records' bytes, also used by the fuzz target: the
// counted list-3 entries (20 or 16 bytes each) and the fixed records (long
// 7206 bytes, short 2406 bytes).
AptBlockInfo ParseBlockInfoEntries(const std::uint8_t* data, std::size_t count, int entrySize);
AptBlockInfo ParseFixedBlockInfo(const std::uint8_t* record, std::size_t size);

namespace apt {

inline constexpr std::size_t kBlockSize = 452;
inline constexpr std::size_t kMaxRoundBlocks = 131;  // a round's blocks
inline constexpr std::size_t kRoomBlocks = 135;      // blocks a transfer record holds
inline constexpr std::size_t kRoomEntries = 135;     // entries a transfer record holds
inline constexpr std::size_t kRecordBlocks = 4;      // blocks a TpcSettingV7 holds

inline constexpr std::size_t kReceiveRequestSize = 1344;
inline constexpr std::size_t kReceiveResponseSize = 178276;
inline constexpr std::size_t kSendRequestSize = 178096;
inline constexpr std::size_t kSendResponseSize = 196;

// AptReceiveRequest offsets.
inline constexpr std::size_t kReceiveRat = 0, kReceiveCount = 6, kReceiveEntries = 264;
// AptReceiveResponse offsets.
inline constexpr std::size_t kReceiveStatus = 0, kConfirmedCount = 198, kConfirmedEntries = 456,
                             kReceiveBlocks = 117256;
// AptSendRequest offsets.
inline constexpr std::size_t kSendRat = 0, kSendFinal = 4, kSendCount = 10, kSendEntries = 276, kSendBlocks = 117076;
// AptSendResponse offsets.
inline constexpr std::size_t kSendStatus = 0, kSendText = 129;

// The send response's text: up to its NUL or the record's end.
std::string SendResponseText(const std::uint8_t* response);

}  // namespace apt

// One route and bandwidth slot: header fields once, per-block fields in four
// slots. 1224 bytes, laid out as the target's tools keep it.
struct TpcSettingV7 {
  static constexpr std::size_t kSize = 1224;
  std::array<std::uint8_t, kSize> bytes{};

  std::uint16_t band() const;
  void setBand(std::uint16_t band);
  std::uint16_t routeId() const;
  std::int16_t target(int mode) const;  // 1/32 units
  void setTarget(int mode, std::int16_t value);
  std::uint32_t blockCount() const;
};

// Blocks into a record: `count` blocks (at most four) from `blocks`; the
// route id and the block count from the confirmed entry; slots from `count`
// on are zero.
void BlocksToRecord(const std::uint8_t* blocks, std::size_t count, std::uint16_t routeId, TpcSettingV7& record);
// Record into blocks: one block per record slot below its block count (at
// most four), written to `out`, each kBlockSize bytes; returns how many.
std::size_t RecordToBlocks(const TpcSettingV7& record, std::uint8_t* out);
