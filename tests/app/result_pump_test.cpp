// The result pumps' flush rule: a flush after every eleventh routed item and
// whenever the queue runs dry with something routed since the last flush.
#include <gtest/gtest.h>

#include <string>

#include "app/ResultPump.h"

namespace {

// Records the pump's calls: "R<page>" for a routed item, "F" for a flush.
class RecordingRouter : public IResultRouter {
 public:
  void Route(const CAtRequestItem& item) override { calls.push_back("R" + std::to_string(item.m_nPageId)); }
  void Flush() override { calls.push_back("F"); }
  std::vector<std::string> calls;
};

void Fill(CAtRequestQueue& q, int count) {
  for (int i = 1; i <= count; ++i) {
    CAtRequestItem item;
    item.m_nPageId = i;
    q.Push(item, 0);
  }
}

std::vector<int> FlushPositions(const std::vector<std::string>& calls) {
  std::vector<int> at;  // the number of items routed before each flush
  int routed = 0;
  for (const auto& c : calls) {
    if (c == "F")
      at.push_back(routed);
    else
      ++routed;
  }
  return at;
}

TEST(ResultPumpTest, TwentyFiveItemsFlushAfterTheEleventhTheTwentySecondAndWhenDry) {
  CAtRequestQueue q;
  Fill(q, 25);
  CResultPump pump;
  RecordingRouter router;
  int pumped = 0;
  while (pump.PumpOnce(q, router)) ++pumped;
  EXPECT_EQ(pumped, 25);
  EXPECT_EQ(FlushPositions(router.calls), (std::vector<int>{11, 22, 25}));
  EXPECT_EQ(router.calls.front(), "R1");

  // Dry again with nothing routed since: no further flush.
  EXPECT_FALSE(pump.PumpOnce(q, router));
  EXPECT_EQ(FlushPositions(router.calls).size(), 3u);
}

TEST(ResultPumpTest, TheCountRunsAcrossDryPeriodsOnlyUntilAFlush) {
  CAtRequestQueue q;
  CResultPump pump;
  RecordingRouter router;
  EXPECT_FALSE(pump.PumpOnce(q, router));
  EXPECT_TRUE(router.calls.empty());
  Fill(q, 11);
  while (pump.PumpOnce(q, router)) {
  }
  // Eleven items: the flush after the eleventh leaves nothing for the dry one.
  EXPECT_EQ(FlushPositions(router.calls), (std::vector<int>{11}));
}

}  // namespace
