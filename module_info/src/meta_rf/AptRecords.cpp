/*
 * Turns APT data from the library's byte layouts into the program's own types and back.
 * ReadAptBlockInfo asks the library for one fixed record or for counted lists, depending on the
 * flags, and passes the bytes to the matching parser. The TpcSettingV7 accessors and the two block
 * functions work on a single fixed byte layout, described by the span tables, so both directions
 * of the copy follow the same offsets. BlocksToRecord gathers the blocks of one route into a
 * record, and RecordToBlocks spreads the record out again.
 */
#include "module_info/meta_rf/AptRecords.h"

#include <algorithm>
#include <cstring>

#include "metacore/meta_frame.h"
#include "module_info/meta_rf/MetaRfEntries.h"
#include "module_info/meta_rf/MetaRfLog.h"

namespace {

using metacore::GetU16;
using metacore::GetU32;
using metacore::PutU16;

constexpr int kTimeoutMs = 10000;
// Checked before the list buffers are sized. At this limit the largest buffer is 20 x 65535 + 1 =
// 1310701 bytes, and the 32-bit products 4 * c1 and 4 * c2 cannot wrap.
constexpr std::uint32_t kMaxListCount = 65535;

// Where the fields of a record come from in a block: record offset, block
// offset, length. Header fields are kept once, from the first block.
struct Span {
  std::size_t record, block, length;
};
// Inside a block the three modes repeat every 98 bytes: the mode bytes sit at 156, 254 and 352,
// part Q at 190, 288 and 386. An offset changed for one mode must keep that step.
constexpr Span kHeader[] = {
    {0, 0, 2},      // band
    {4, 2, 3},      // header bytes
    {8, 6, 80},     // common data
    {88, 190, 16},  {104, 288, 16}, {120, 386, 16},  // part Q of modes 0, 1, 2
    {136, 238, 16}, {152, 336, 16}, {168, 434, 16},  // part S
    {184, 156, 1},  {185, 254, 1},  {186, 352, 1},   // mode bytes
    {188, 86, 6},   // target values of modes 0, 1, 2
};
// Per-block fields: slot b at record + b x slot size.
struct SlotSpan {
  std::size_t record, slotSize, block, length;
};
// The record has room for four slots per row, since 200 + 4 x 64 = 456 and 456 + 4 x 32 = 584,
// where the next rows start. A fifth block would run into the following row.
constexpr SlotSpan kSlots[] = {
    {200, 64, 92, 64},                                                  // per-block data
    {456, 32, 158, 32},  {584, 32, 256, 32},  {712, 32, 354, 32},     // part P of modes 0, 1, 2
    {840, 32, 206, 32},  {968, 32, 304, 32},  {1096, 32, 402, 32},    // part R
};
// These two fields are not in kHeader because they are not copied from a block: BlocksToRecord
// gets the route id and the count from its caller, and RecordToBlocks writes neither into the
// blocks.
constexpr std::size_t kRouteIdAt = 2, kBlockCountAt = 196;

}  // namespace

// Reads count packed entries; data must hold count x entrySize bytes. A 20-byte entry is 2 + 4 x 2
// + 5 x 2 bytes, a 16-byte one 2 + 3 x 2 + 4 x 2, so the short form does not assign other[3] and
// blockCounts[4].
AptBlockInfo ParseBlockInfoEntries(const std::uint8_t* data, std::size_t count, int entrySize) {
  AptBlockInfo info;
  info.reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
    const std::uint8_t* p = data + static_cast<std::size_t>(entrySize) * i;
    AptBlockInfoEntry e;
    e.routeId = GetU16(p);
    if (entrySize == 20) {
      for (int u = 0; u < 4; ++u) e.other[u] = GetU16(p + 2 + 2 * u);
      for (int s = 0; s < 5; ++s) e.blockCounts[s] = GetU16(p + 10 + 2 * s);
    } else {
      for (int u = 0; u < 3; ++u) e.other[u] = GetU16(p + 2 + 2 * u);
      for (int s = 0; s < 4; ++s) e.blockCounts[s] = GetU16(p + 8 + 2 * s);
    }
    info.push_back(e);
  }
  return info;
}

// The size alone tells the long form from the short one, and it is checked before the first read.
// Another size gives an empty result.
AptBlockInfo ParseFixedBlockInfo(const std::uint8_t* record, std::size_t size) {
  const bool isLong = size == static_cast<std::size_t>(metacore::kAptBlockInfoLongSize);
  if (!isLong && size != static_cast<std::size_t>(metacore::kAptBlockInfoShortSize)) return {};
  const std::size_t room = isLong ? 300 : 100;
  // List 3 starts 8 bytes later for each entry of room: 6 + 100 x 8 = 806 and 6 + 300 x 8 = 2406.
  // Room and start must change together.
  const std::size_t list3 = isLong ? 2406 : 806;
  std::size_t count = GetU16(record + 4);
  // The count comes from the record itself, so it is cut to the room of the form; otherwise the
  // loop would read past the list.
  if (count > room) {
    MetaRfLog("fixed block-info record: count %zu taken as %zu", count, room);
    count = room;
  }
  AptBlockInfo info;
  info.reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
    // Alternating: route id, count 0, u16, count 1, u16, count 2, u16, count 3.
    const std::uint8_t* p = record + list3 + 16 * i;
    AptBlockInfoEntry e;
    // Entry 1 of a short record starts at 806 + 16 = 822, and its count 1 is read at 822 + 6 =
    // 828.
    e.routeId = GetU16(p);
    for (int s = 0; s < 4; ++s) e.blockCounts[s] = GetU16(p + 2 + 4 * s);
    for (int u = 0; u < 3; ++u) e.other[u] = GetU16(p + 4 + 4 * u);
    info.push_back(e);
  }
  return info;
}

// Returns 0 on success, otherwise the library's code or kInvalidArgument. The result is cleared
// first, so after a failure the caller finds an empty list and not the previous one.
int ReadAptBlockInfo(int handle, std::uint32_t rat, const MmrfFlags& flags, AptBlockInfo& out) {
  out.clear();
  const MetaRfEntries& e = GetMetaRfEntries();
  if (!e.loaded) return metacore::kInvalidArgument;
  if (!flags.countedQueries) {
    std::vector<std::uint8_t> record(flags.longForms ? metacore::kAptBlockInfoLongSize : metacore::kAptBlockInfoShortSize, 0);
    const int r = (flags.longForms ? e.aptBlockInfoLong : e.aptBlockInfoShort)(handle, kTimeoutMs, rat, record.data());
    if (r != 0) return r;
    out = ParseFixedBlockInfo(record.data(), record.size());
    return 0;
  }
  std::uint32_t c1 = 0, c2 = 0, c3 = 0;
  e.aptBlockInfoCounts(handle, kTimeoutMs, rat, &c1, &c2, &c3, flags.longRouteEntries ? 1 : 0);
  if (c1 > kMaxListCount || c2 > kMaxListCount || c3 > kMaxListCount) {
    MetaRfLog("block-info counts %u, %u, %u are beyond any record: not read", c1, c2, c3);
    return metacore::kInvalidArgument;
  }
  const int entrySize = flags.longRouteEntries ? 20 : 16;
  // The extra byte gives each list a real buffer even when its count is 0. Lists 1 and 2 are
  // filled by the call, but the result is built from list 3 alone.
  std::vector<std::uint8_t> list1(4 * c1 + 1), list2(4 * c2 + 1), list3(static_cast<std::size_t>(entrySize) * c3 + 1);
  const std::uint32_t request[4] = {rat, c1, c2, c3};
  // The function chosen here must agree with entrySize, which sets both the size of list 3 and the
  // step of the parser.
  const auto call = flags.longRouteEntries ? e.aptBlockInfoLists20 : e.aptBlockInfoLists16;
  if (const int r = call(handle, kTimeoutMs, request, list1.data(), list2.data(), list3.data()); r != 0) return r;
  out = ParseBlockInfoEntries(list3.data(), c3, entrySize);
  return 0;
}

// The response must be kSendResponseSize bytes long. The text ends at its first zero byte or at
// the end of the response, so a missing terminator does not lead the read outside.
std::string apt::SendResponseText(const std::uint8_t* response) {
  const char* text = reinterpret_cast<const char*>(response + kSendText);
  return std::string(text, strnlen(text, kSendResponseSize - kSendText));
}

std::uint16_t TpcSettingV7::band() const { return GetU16(bytes.data()); }
void TpcSettingV7::setBand(std::uint16_t band) { PutU16(bytes.data(), band); }
std::uint16_t TpcSettingV7::routeId() const { return GetU16(bytes.data() + kRouteIdAt); }
std::int16_t TpcSettingV7::target(int mode) const {
  // Targets lie at 188, 190 and 192 for modes 0 to 2, and the mode is not checked. The cast
  // restores the sign: 0xFFE0 reads as -32, which the page shows as -1.0 in steps of 1/32.
  return static_cast<std::int16_t>(GetU16(bytes.data() + 188 + 2 * mode));
}
void TpcSettingV7::setTarget(int mode, std::int16_t value) {
  PutU16(bytes.data() + 188 + 2 * mode, static_cast<std::uint16_t>(value));
}
std::uint32_t TpcSettingV7::blockCount() const { return GetU32(bytes.data() + kBlockCountAt); }

// The header is taken from the first block whatever the count is, so blocks must point to at least
// one whole block. Surplus blocks are dropped, and unused slots stay zero.
void BlocksToRecord(const std::uint8_t* blocks, std::size_t count, std::uint16_t routeId, TpcSettingV7& record) {
  count = std::min(count, apt::kRecordBlocks);
  record.bytes.fill(0);
  for (const Span& s : kHeader) std::memcpy(record.bytes.data() + s.record, blocks + s.block, s.length);
  PutU16(record.bytes.data() + kRouteIdAt, routeId);
  metacore::PutU32(record.bytes.data() + kBlockCountAt, static_cast<std::uint32_t>(count));
  // For block 1 the first row copies 64 bytes from block offset 92 to record offset 200 + 1 x 64 =
  // 264.
  for (std::size_t b = 0; b < count; ++b)
    for (const SlotSpan& s : kSlots)
      std::memcpy(record.bytes.data() + s.record + b * s.slotSize, blocks + b * apt::kBlockSize + s.block, s.length);
}

// The caller provides room for up to kRecordBlocks blocks and uses the returned number. The count
// stored in the record is limited first, since it steers both the reads and the writes.
std::size_t RecordToBlocks(const TpcSettingV7& record, std::uint8_t* out) {
  const std::size_t count = std::min<std::size_t>(record.blockCount(), apt::kRecordBlocks);
  for (std::size_t b = 0; b < count; ++b) {
    std::uint8_t* block = out + b * apt::kBlockSize;
    // Bytes that no span covers leave as zero, not as old buffer contents. Every block then gets
    // its own copy of the header.
    std::memset(block, 0, apt::kBlockSize);
    for (const Span& s : kHeader) std::memcpy(block + s.block, record.bytes.data() + s.record, s.length);
    for (const SlotSpan& s : kSlots)
      std::memcpy(block + s.block, record.bytes.data() + s.record + b * s.slotSize, s.length);
  }
  return count;
}
