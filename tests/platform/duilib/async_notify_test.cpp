// Asynchronous notifications raised from worker threads are delivered on the
// thread that drains the manager's queue (the window's thread), each worker's
// in the order raised; synchronous ones run on the raising thread.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

#include "duilib/UIlib.h"
#include "sanitizer_suppressions.h"

using namespace DuiLib;

namespace {

// Records notifications together with the thread that delivered them, behind a mutex because
// delivery and reading can happen on different threads. In the first test four workers queue
// messages while the test thread drains them; in the second a worker raises one directly and
// nothing is drained. The recorded thread ids then tell the two ways apart.
struct ThreadRecorder : INotifyUI {
  std::mutex lock;
  std::vector<std::pair<std::thread::id, TNotifyUI>> got;
  void Notify(TNotifyUI& msg) override {
    std::lock_guard<std::mutex> l(lock);
    got.emplace_back(std::this_thread::get_id(), msg);
  }
  size_t Size() {
    std::lock_guard<std::mutex> l(lock);
    return got.size();
  }
};

TEST(AsyncNotify, WorkersNotificationsArriveOnTheDrainingThreadInOrder) {
  CPaintManagerUI pm;
  auto* root = new CControlUI();
  root->SetName(L"page");
  pm.AttachDialog(root);
  ThreadRecorder rec;
  pm.AddNotifier(&rec);

  constexpr int kWorkers = 4, kEach = 200;
  std::vector<std::thread> workers;
  for (int w = 0; w < kWorkers; ++w) {
    workers.emplace_back([&pm, root, w] {
      // The worker's number and its running index travel in the message, so order can be checked
      // afterwards.
      for (int i = 0; i < kEach; ++i) pm.SendNotify(root, L"pageshow", static_cast<WPARAM>(w), i, true);
    });
  }
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (rec.Size() < kWorkers * kEach && std::chrono::steady_clock::now() < deadline) {
    pm.DrainAsyncNotify();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  // Joining first means that nothing can be queued after the last drain.
  for (auto& t : workers) t.join();
  pm.DrainAsyncNotify();
  ASSERT_EQ(rec.Size(), static_cast<size_t>(kWorkers * kEach));
  // Workers may interleave: (0,0), (1,0), (0,1) passes, while (0,1) ahead of (0,0) fails.
  std::vector<LPARAM> next(kWorkers, 0);
  for (auto& [tid, msg] : rec.got) {
    EXPECT_EQ(tid, std::this_thread::get_id());
    EXPECT_EQ(msg.pSender, root);
    EXPECT_EQ(msg.sType, L"pageshow");
    // Asserted because the value indexes the vector in the next check.
    ASSERT_LT(msg.wParam, static_cast<WPARAM>(kWorkers));
    EXPECT_EQ(msg.lParam, next[msg.wParam]++);
  }
}

TEST(AsyncNotify, SynchronousNotificationRunsOnTheRaisingThread) {
  CPaintManagerUI pm;
  auto* root = new CControlUI();
  pm.AttachDialog(root);
  ThreadRecorder rec;
  pm.AddNotifier(&rec);
  std::thread::id worker;
  std::thread t([&] {
    worker = std::this_thread::get_id();
    pm.SendNotify(root, L"Modal_Mes_Box_T", 1, 2, false);
  });
  t.join();
  ASSERT_EQ(rec.Size(), 1u);
  EXPECT_EQ(rec.got[0].first, worker);
  EXPECT_EQ(rec.got[0].second.wParam, 1u);
}

}  // namespace
