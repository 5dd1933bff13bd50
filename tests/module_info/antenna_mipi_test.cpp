// The antenna MIPI table: the batch of 32 queries a report with a PCC band
// sends, the values its replies store, and the bounds on bad lines and on
// batches still out.
#include "network_page_support.h"

namespace {

using namespace network_test;

std::string DataLine(int tuner, int value, int profile, int pairs = 34, const char* prefix = "+GTANTMIPICFG: ") {
  std::string line = prefix + std::to_string(tuner) + "," + std::to_string(value) + "," + std::to_string(profile);
  for (int r = 0; r < pairs; ++r) line += "," + std::to_string(r + 1) + ",0x" + std::to_string(10 + r);
  return line;
}

CStringW ReplyOf(const std::string& line) { return Reply({line.c_str()}); }

int MipiQueries(const std::vector<CAtRequestItem>& items) {
  int n = 0;
  for (const auto& i : items)
    if (i.m_nCmdIndex == 21) ++n;
  return n;
}

class AntennaMipi : public ::testing::Test {
 protected:
  void SetUp() override {
    moduleInfoRAT::GetInstance()->ResetTunerTable();
    TakeQueued();
  }
  void TearDown() override { TakeQueued(); }
  static void Report() { Feed(14, Reply({"PCC:103,0,1300,100,2,1,3,2"})); }
  // Answers every query of a batch with `reply`.
  static void Answer(const std::vector<CAtRequestItem>& batch, const CStringW& reply) {
    for (const auto& item : batch) Feed(item.m_nCmdIndex, reply, item.m_strCommand);
  }
};

TEST_F(AntennaMipi, BatchOrderAndStoredValues) {
  Report();
  const auto batch = TakeQueued();
  ASSERT_EQ(batch.size(), 32u);
  EXPECT_EQ(batch.front().m_strCommand, L"at+gtantmipicfg=0,0,0\r\n");
  EXPECT_EQ(batch[1].m_strCommand, L"at+gtantmipicfg=0,0,1\r\n");
  EXPECT_EQ(batch[2].m_strCommand, L"at+gtantmipicfg=0,1,0\r\n");
  EXPECT_EQ(batch.back().m_strCommand, L"at+gtantmipicfg=3,3,1\r\n");
  for (const auto& item : batch) {
    EXPECT_EQ(item.m_nCmdIndex, 21);
    EXPECT_EQ(item.m_strText2, "OK");
  }
  EXPECT_EQ(moduleInfoRAT::GetInstance()->TunerPccBand(), 103);

  Feed(21, ReplyOf(DataLine(1, 2, 3)));
  EXPECT_EQ(moduleInfoRAT::GetInstance()->TunerStoredCount(), 34);
  for (int r = 0; r < 34; ++r)
    EXPECT_EQ(moduleInfoRAT::GetInstance()->TunerValue(3, r, 6), L"0x" + std::to_wstring(10 + r)) << r;
  EXPECT_TRUE(moduleInfoRAT::GetInstance()->TunerValue(3, 0, 5).IsEmpty());

  // Values stored: later reports queue nothing, until a reset.
  Answer(std::vector<CAtRequestItem>(batch.begin() + 1, batch.end()), Reply({}, "ERROR"));
  Report();
  EXPECT_EQ(MipiQueries(TakeQueued()), 0);
  moduleInfoRAT::GetInstance()->ResetTunerTable();
  EXPECT_TRUE(moduleInfoRAT::GetInstance()->TunerValue(3, 0, 6).IsEmpty());
  Report();
  EXPECT_EQ(MipiQueries(TakeQueued()), 32);
}

TEST_F(AntennaMipi, BadLinesLeaveTheTableAlone) {
  const std::string lines[] = {DataLine(1, 2, 3, 33),  // 70 fields
                               "+GTANTMIPICFG: 1,2",   DataLine(4, 0, 0), DataLine(0, 4, 0), DataLine(0, 0, 8),
                               DataLine(-1, 0, 0),     DataLine(0, 0, -1), DataLine(99999, 99999, 2147483647)};
  for (const auto& line : lines) {
    Feed(21, ReplyOf(line));
    EXPECT_EQ(moduleInfoRAT::GetInstance()->TunerStoredCount(), 0) << line;
  }
  Feed(21, Reply({}, "ERROR"));
  Feed(21, Reply({"+CME ERROR: 50"}, "OK"));
  EXPECT_EQ(moduleInfoRAT::GetInstance()->TunerStoredCount(), 0);
}

TEST_F(AntennaMipi, OneBatchAtATime) {
  Report();
  auto batch = TakeQueued();
  ASSERT_EQ(MipiQueries(batch), 32);
  // While its queries wait, reports queue no second batch.
  Report();
  Report();
  EXPECT_EQ(MipiQueries(TakeQueued()), 0);
  // All answered with ERROR: nothing stored, so the next report sends it again.
  Answer(batch, Reply({}, "ERROR"));
  Report();
  batch = TakeQueued();
  EXPECT_EQ(MipiQueries(batch), 32);
  Answer(std::vector<CAtRequestItem>(batch.begin(), batch.begin() + 31), Reply({}, "ERROR"));
  Report();
  EXPECT_EQ(MipiQueries(TakeQueued()), 0);
}

}  // namespace
