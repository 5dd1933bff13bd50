// The host event channel: a follower gets the events posted after it started,
// in order, and none of those before.
#include <gtest/gtest.h>

#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "support/host_root.h"
#include "win32/host_events.h"

namespace {

TEST(HostEvents, AFollowerGetsTheEventsPostedAfterItStarted) {
  testing_support::ScopedHostRoot root;
  ASSERT_TRUE(win32::host_events::Post("session logoff"));  // before: not seen
  std::mutex mu;
  std::vector<std::string> seen;
  {
    win32::host_events::Follower follower([&](const std::string& e) {
      std::lock_guard<std::mutex> lock(mu);
      seen.push_back(e);
    });
    ASSERT_TRUE(follower.running());
    for (const char* e : {"session shutdown", "power 4", "session logoff"}) ASSERT_TRUE(win32::host_events::Post(e));
    EXPECT_FALSE(win32::host_events::Post("two\nlines"));
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    for (;;) {
      {
        std::lock_guard<std::mutex> lock(mu);
        if (seen.size() >= 3 || std::chrono::steady_clock::now() > end) break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  }
  EXPECT_EQ(seen, (std::vector<std::string>{"session shutdown", "power 4", "session logoff"}));
}

}  // namespace
