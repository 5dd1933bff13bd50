// The result dispatcher: the pending set and its flush order, the AT
// console's replies, and the flush rule of a running result pump (25 items:
// payloads after the 11th and the 22nd and when the queue runs dry). The last
// case routes and flushes from two pumps at once while the UI thread reads
// the page, as a COM and an MBIM pump can.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "app/AppMessages.h"
#include "app/AtResultDispatcher.h"
#include "engine_fixture.h"

namespace {

using namespace std::chrono_literals;

// A page that counts what reaches it; "payloads" records, for each flush,
// how many replies it had taken before.
class CountingPage : public IRoutedPage {
 public:
  explicit CountingPage(std::vector<int>* order = nullptr, int id = 0) : order_(order), id_(id) {}
  void OnRoutedReply(const CAtRequestItem& item) override {
    std::lock_guard<std::mutex> guard(lock_);
    ++replies_;
    lastCommandIndex_ = item.m_nCmdIndex;
  }
  void PostPageShow() override {
    std::lock_guard<std::mutex> guard(lock_);
    payloads_.push_back(replies_);
    if (order_) order_->push_back(id_);
  }
  std::vector<int> payloads() {
    std::lock_guard<std::mutex> guard(lock_);
    return payloads_;
  }
  int replies() {
    std::lock_guard<std::mutex> guard(lock_);
    return replies_;
  }

 private:
  std::mutex lock_;
  std::vector<int>* order_;
  int id_;
  int replies_ = 0;
  int lastCommandIndex_ = -1;
  std::vector<int> payloads_;
};

CAtRequestItem Item(int pageId, int index = 0) {
  CAtRequestItem item;
  item.m_nPageId = pageId;
  item.m_nCmdIndex = index;
  item.m_strResponse = L"\r\nOK\r\n";
  return item;
}

TEST(ResultDispatcher, FlushesEveryPendingPageOnceInPageOrder) {
  CAtResultDispatcher d;
  std::vector<int> order;
  CountingPage rat(&order, 102), common(&order, 401);
  d.RegisterPage(102, &rat);
  d.RegisterPage(401, &common);

  d.Route(Item(401));
  for (int i = 0; i < 3; ++i) d.Route(Item(102));
  d.Route(Item(114));  // a page without a handler is marked and skipped
  d.FlushPageShow();
  EXPECT_EQ(order, (std::vector<int>{102, 401}));
  EXPECT_EQ(rat.replies(), 3);
  EXPECT_EQ(rat.payloads(), std::vector<int>{3});

  d.FlushPageShow();  // nothing pending any more
  EXPECT_EQ(order.size(), 2u);

  d.RegisterPage(102, nullptr);  // gone: no handler of it runs
  d.Route(Item(102));
  d.FlushPageShow();
  EXPECT_EQ(rat.replies(), 3);
  EXPECT_EQ(order.size(), 2u);
}

TEST(ResultDispatcher, ConsoleRepliesGoToTheOwnerWindowAsTheirOwnCopy) {
  app_test::OwnerWindow owner;  // makes itself the owner of the process's dispatcher
  CAtResultDispatcher* d = CAtResultDispatcher::GetInstance();
  CountingPage common;
  d->RegisterPage(401, &common);
  CAtRequestItem item = Item(kAtConsolePageId);
  item.m_strResponse = L"\r\n+CGMI: \"Quvenda\"\r\nOK\r\n";
  d->Route(item);
  d->Route(Item(401));
  d->FlushPageShow();  // 10000 was pending too, but sends nothing
  d->RegisterPage(401, nullptr);
  EXPECT_EQ(common.payloads(), std::vector<int>{1});

  const auto reply = owner.NextConsoleReply(2s);
  ASSERT_TRUE(reply.has_value());
  EXPECT_EQ(reply->m_strResponse, item.m_strResponse);
  EXPECT_FALSE(owner.NextConsoleReply(50ms).has_value());

  // Without an owner the copy is freed at once (the leak check sees to it).
  d->SetOwnerWindow(nullptr);
  d->Route(Item(kAtConsolePageId));
  d->FlushPageShow();
}

TEST(ResultDispatcher, APumpFlushesAfterTheEleventhAndTwentySecondItemAndWhenDry) {
  app_test::OwnerWindow owner;
  CountingPage page;
  CAtResultDispatcher::GetInstance()->RegisterPage(105, &page);
  {
    app_test::EngineRun run(owner.hwnd());
    // The pump may already be running: queue the 25 items as one batch.
    std::list<CAtRequestItem> batch;
    for (int i = 0; i < 25; ++i) batch.push_back(Item(105, i));
    run.engine().ComResultQueue().PushList(batch, 0);
    const auto deadline = std::chrono::steady_clock::now() + 3s;
    while (page.payloads().size() < 3 && std::chrono::steady_clock::now() < deadline) Sleep(5);
    EXPECT_TRUE(run.Stop());
  }
  CAtResultDispatcher::GetInstance()->RegisterPage(105, nullptr);
  EXPECT_EQ(page.payloads(), (std::vector<int>{11, 22, 25}));
}

TEST(ResultDispatcher, TwoPumpsAndAReaderStayInStep) {
  CAtResultDispatcher d;
  // A page whose reply handler and snapshot touch the same values without a
  // lock of their own: the dispatcher runs one of them at a time.
  struct UnlockedPage : IRoutedPage {
    int value = 0;
    int shown = 0;
    std::atomic<int> flushes{0};
    void OnRoutedReply(const CAtRequestItem& item) override { value += item.m_nCmdIndex; }
    void PostPageShow() override {
      shown = value;
      flushes.fetch_add(1);
    }
  } page;
  d.RegisterPage(102, &page);
  auto pump = [&d] {
    for (int i = 0; i < 2000; ++i) {
      d.Route(Item(102, 1));
      if (i % 7 == 0) d.FlushPageShow();
    }
    d.FlushPageShow();
  };
  std::thread com(pump), mbim(pump);
  std::thread ui([&d] {
    for (int i = 0; i < 2000; ++i) (void)d.GetCurrentPageId(), d.SetCurrentPageId(i % 3 ? 102 : 203);
  });
  com.join();
  mbim.join();
  ui.join();
  d.RegisterPage(102, nullptr);
  EXPECT_EQ(page.value, 4000);
  EXPECT_EQ(page.shown, 4000);  // the last flush saw every reply
  EXPECT_GT(page.flushes.load(), 0);
}

}  // namespace
