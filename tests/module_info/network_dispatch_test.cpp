// The network page's reply dispatch: indices it does not use change nothing,
// ERROR still reaches its parser, and the index-15 reply brings Refresh and
// Ping back through the payload, on the thread that fires it.
#include <thread>

#include "duilib/UIlib.h"
#include "network_page_support.h"

namespace {

using namespace network_test;

TEST(NetworkDispatch, UnusedIndicesChangeNothing) {
  Feed(5, Reply({"+CSCON: 0,1"}));
  Feed(3, Reply({"+CREG: 0,1"}));
  for (int index : {6, 7, 17, 28, 99, -1}) Feed(index, Reply({"+CSCON: 0,0"}));
  EXPECT_EQ(Text(5), L"Connected mode");
  EXPECT_EQ(Text(3), L"CS YES");
  Feed(3, Reply({}, "ERROR"));
  EXPECT_EQ(Text(3), L"CS ");
}

TEST(NetworkDispatch, ButtonsComeBackWhereThePayloadFires) {
  moduleInfoRAT& page = *moduleInfoRAT::GetInstance();
  EXPECT_FALSE(page.SlotCopy(moduleInfoRAT::kButtonsSlot).IsPending());
  // Parsed on a pump thread: only the slot is marked.
  std::thread pump([] { Feed(15, Reply({}, "ERROR")); });
  pump.join();
  const PageDataSlot slot = page.SlotCopy(moduleInfoRAT::kButtonsSlot);
  EXPECT_TRUE(slot.IsPending());
  EXPECT_EQ(slot.m_nNumberA, 1);
  EXPECT_EQ(slot.m_pContext, &page);
}

}  // namespace
