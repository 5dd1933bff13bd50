// The page list against the page table: every page the skin lays out has one
// entry, and every entry is either served through the page interfaces or by
// handlers of its own, never half of each.
#include <gtest/gtest.h>

#include <set>

#include "orvessa/PageList.h"
#include "orvessa/PageObject.h"
#include "orvessa/PageTable.h"

namespace {

TEST(PageList, HoldsEveryPageOfTheTableOnce) {
  std::set<int> listed;
  for (const PageEntry& page : Pages()) {
    EXPECT_TRUE(listed.insert(page.id).second) << "listed twice: " << page.id;
    EXPECT_NE(FindPageInfo(page.id), nullptr) << "not in the page table: " << page.id;
    EXPECT_EQ(FindPage(page.id), &page);
    ASSERT_TRUE(page.object && page.start) << page.id;
    EXPECT_EQ(page.object()->PageId(), page.id);
    if (page.ui) {
      EXPECT_FALSE(page.notify || page.enter || page.leave || page.show) << page.id;
      EXPECT_FALSE(page.reply || page.post) << page.id;
      EXPECT_NE(page.th, nullptr) << page.id;
    }
  }
  for (const PageInfo& info : kPages) EXPECT_EQ(listed.count(info.pageId), 1u) << "not listed: " << info.pageId;
  EXPECT_EQ(FindPage(10000), nullptr);  // the AT console is no page of the list
}

}  // namespace
