// The store of the profile assistant's card-command replies: a reader that
// marks before queuing gets the first reply after its mark, not a late one
// of an earlier command, and waits no longer than its bound.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "module_info/EsimLpaLastReply.h"

namespace {

using namespace std::chrono_literals;

TEST(EsimLpaLastReply, ReaderTakesTheFirstReplyAfterItsMark) {
  EsimLpaLastReply& store = EsimLpaLastReply::Instance();
  store.Set(L"\r\n+CGLA: 4,\"9000\"\r\n\r\nOK\r\n");  // a late reply of an earlier command
  const std::uint64_t mark = store.Mark();
  CStringW got;
  EXPECT_FALSE(store.WaitAfter(mark, 50ms, got));  // nothing new yet

  std::thread module([&store] {
    std::this_thread::sleep_for(30ms);
    store.Set(L"first");
    store.Set(L"second");
  });
  const auto start = std::chrono::steady_clock::now();
  ASSERT_TRUE(store.WaitAfter(mark, 2s, got));
  EXPECT_LT(std::chrono::steady_clock::now() - start, 1s);
  module.join();
  EXPECT_EQ(std::wstring(got.GetString()), L"first");
  EXPECT_EQ(std::wstring(store.Get().GetString()), L"second");

  // A reader so far behind that its reply is no longer kept gets none.
  const std::uint64_t old = store.Mark();
  for (std::size_t i = 0; i <= EsimLpaLastReply::kKeptReplies; ++i) store.Set(L"x");
  EXPECT_FALSE(store.WaitAfter(old, 10ms, got));
}

}  // namespace
