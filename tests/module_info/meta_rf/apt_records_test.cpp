// The APT block and the PC-side record: blocks received and sent back are
// unchanged at every named offset, and unused slots stay zero.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "module_info/meta_rf/AptRecords.h"

namespace {

// The block offsets a record keeps: everything but bytes 5, 157, 255, 353
// (unused) and 450, 451 (after the last mode section).
bool Named(std::size_t offset) {
  return offset != 5 && offset != 157 && offset != 255 && offset != 353 && offset < 450;
}

std::vector<std::uint8_t> Blocks(std::size_t count) {
  std::vector<std::uint8_t> b(count * apt::kBlockSize);
  for (std::size_t i = 0; i < b.size(); ++i) b[i] = static_cast<std::uint8_t>(i * 31 + i / 452 + 1);
  return b;
}

TEST(AptRecords, OneBlockReceivedAndSentBackIsUnchanged) {
  const std::vector<std::uint8_t> in = Blocks(1);
  TpcSettingV7 record;
  BlocksToRecord(in.data(), 1, 77, record);
  EXPECT_EQ(record.routeId(), 77);
  EXPECT_EQ(record.blockCount(), 1u);
  std::vector<std::uint8_t> out(apt::kBlockSize, 0xEE);
  ASSERT_EQ(RecordToBlocks(record, out.data()), 1u);
  for (std::size_t i = 0; i < apt::kBlockSize; ++i) {
    if (Named(i)) EXPECT_EQ(out[i], in[i]) << "offset " << i;
    else EXPECT_EQ(out[i], 0) << "offset " << i;
  }
}

TEST(AptRecords, BlocksFillTheirSlotsAndLeaveTheRestZero) {
  const std::vector<std::uint8_t> in = Blocks(4);
  TpcSettingV7 record;
  BlocksToRecord(in.data(), 2, 5, record);
  EXPECT_EQ(record.band(), in[0] | (in[1] << 8));
  EXPECT_EQ(record.target(2), static_cast<std::int16_t>(in[90] | (in[91] << 8)));
  // Slots 2 and 3 of each per-block field are zero: per-block data at 200
  // (64 bytes a slot), parts P and R at 456 ... 1096 (32 bytes a slot).
  struct Field {
    std::size_t at, slot;
  };
  for (const Field f : {Field{200, 64}, Field{456, 32}, Field{584, 32}, Field{712, 32}, Field{840, 32}, Field{968, 32},
                        Field{1096, 32}}) {
    for (std::size_t b = 2; b < 4; ++b)
      for (std::size_t i = 0; i < f.slot; ++i) EXPECT_EQ(record.bytes[f.at + b * f.slot + i], 0) << f.at << " slot " << b;
  }
  // Slot 1 comes from the second block: per-block data of block 1 at 92.
  EXPECT_EQ(0, std::memcmp(record.bytes.data() + 200 + 64, in.data() + apt::kBlockSize + 92, 64));
  // The record's two blocks carry the first block's header fields.
  std::vector<std::uint8_t> out(2 * apt::kBlockSize);
  ASSERT_EQ(RecordToBlocks(record, out.data()), 2u);
  EXPECT_EQ(0, std::memcmp(out.data() + apt::kBlockSize + 6, in.data() + 6, 80));
  EXPECT_EQ(0, std::memcmp(out.data() + apt::kBlockSize + 92, in.data() + apt::kBlockSize + 92, 64));
}

TEST(AptRecords, FixedBlockInfoCountsAreBoundedByTheRecord) {
  std::vector<std::uint8_t> record(2406, 0);
  record[4] = 0xFF;  // count 255, room 100
  record[806] = 9;   // route 9, count 0 = 3
  record[808] = 3;
  EXPECT_EQ(ParseFixedBlockInfo(record.data(), record.size()).size(), 100u);
  EXPECT_EQ(ParseFixedBlockInfo(record.data(), record.size())[0].blockCounts[0], 3);
  EXPECT_TRUE(ParseFixedBlockInfo(record.data(), 100).empty());  // not a record size
  std::vector<std::uint8_t> text(196, 'X');
  EXPECT_EQ(apt::SendResponseText(text.data()).size(), 196u - 129u);
}

}  // namespace
