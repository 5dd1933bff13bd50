// The request queue: terminators added by every push, front and back
// insertion of single items and batches, popping, clearing, its item event,
// and many threads pushing and popping at once.
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <list>
#include <string>
#include <thread>
#include <vector>

#include "app/AtRequestQueue.h"
#include "app/AtRequestTagged.h"
#include "app/ComThread_Process.h"

namespace {

// Drives CAtRequestQueue alone, then as the engine's main queue, and checks order, terminators,
// bounds and the item event. Items are built here without a line end; the queue adds "\r\n" on the
// way in, which is why the expected strings carry it. Most cases fill a queue by Push or PushList,
// where flag 1 means the front, and then read it back through Drain. The engine cases show the
// bound changing with the transport state, and the last one uses the process-wide engine, so it
// clears that queue first.
CAtRequestItem Item(const wchar_t* command, int pageId = 101) {
  CAtRequestItem item;
  item.m_nPageId = pageId;
  item.m_strCommand = command;
  return item;
}

// Pops until PopFront answers 0, so the result is in front-to-back order and the queue is empty
// afterwards.
std::vector<std::wstring> Drain(CAtRequestQueue& q) {
  std::vector<std::wstring> out;
  CAtRequestItem item;
  while (q.PopFront(item)) out.push_back(item.m_strCommand.str());
  return out;
}

TEST(AtRequestQueueTest, EveryPushAppendsTheTerminatorToTheCallersItem) {
  CAtRequestQueue q;
  CAtRequestItem item = Item(L"AT");
  q.Push(item, 0);
  q.Push(item, 0);
  // Push changes its argument and queues a copy of it. The first push queues "AT\r\n"; the second
  // starts from that text and queues "AT\r\n\r\n". Code that sends one item repeatedly has to set
  // the command again each time.
  EXPECT_EQ(item.m_strCommand, L"AT\r\n\r\n");
  EXPECT_EQ(Drain(q), (std::vector<std::wstring>{L"AT\r\n", L"AT\r\n\r\n"}));
}

TEST(AtRequestQueueTest, OnlyFrontFlagOneQueuesAtTheFront) {
  // The values 2 and -1 are there because the flag is compared with 1, not tested for being
  // non-zero: both queue at the back.
  for (const int flag : {0, 1, 2, -1}) {
    CAtRequestQueue q;
    CAtRequestItem x = Item(L"X"), y = Item(L"Y");
    q.Push(x, 0);
    q.Push(y, flag);
    const auto expected = flag == 1 ? std::vector<std::wstring>{L"Y\r\n", L"X\r\n"}
                                    : std::vector<std::wstring>{L"X\r\n", L"Y\r\n"};
    EXPECT_EQ(Drain(q), expected) << "flag " << flag;
  }
}

TEST(AtRequestQueueTest, PushListKeepsTheBatchOrderAtEitherEnd) {
  struct Case {
    int flag;
    std::vector<std::wstring> expected;
  };
  // A batch put at the front keeps its own order. Pushing A, B and C to the front one by one would
  // give C, B, A, X instead.
  const Case cases[] = {
      {1, {L"A\r\n", L"B\r\n", L"C\r\n", L"X\r\n"}},
      {0, {L"X\r\n", L"A\r\n", L"B\r\n", L"C\r\n"}},
      {2, {L"X\r\n", L"A\r\n", L"B\r\n", L"C\r\n"}},
  };
  for (const Case& c : cases) {
    CAtRequestQueue q;
    CAtRequestItem x = Item(L"X");
    q.Push(x, 0);
    std::list<CAtRequestItem> batch{Item(L"A"), Item(L"B"), Item(L"C")};
    // Unlike Push, this adds the terminator to the queued copies only, so the same batch can be
    // pushed again without growing.
    q.PushList(batch, c.flag);
    EXPECT_EQ(batch.front().m_strCommand, L"A") << "the caller's items stay as they were";
    EXPECT_EQ(Drain(q), c.expected) << "flag " << c.flag;
  }
  CAtRequestQueue q;
  CAtRequestItem x = Item(L"X");
  q.Push(x, 0);
  std::list<CAtRequestItem> empty;
  // An empty batch is accepted even with the front flag and leaves X alone.
  q.PushList(empty, 1);
  EXPECT_EQ(Drain(q), std::vector<std::wstring>{L"X\r\n"});
}

TEST(AtRequestQueueTest, PopFromEmptyLeavesTheItemAndClearDropsAll) {
  CAtRequestQueue q;
  // The marker values 7 and "KEEP" would show it if a failed pop wrote to its argument.
  CAtRequestItem out = Item(L"KEEP", 7);
  EXPECT_EQ(q.PopFront(out), 0);
  EXPECT_EQ(out.m_strCommand, L"KEEP");
  EXPECT_EQ(out.m_nPageId, 7);

  CAtRequestItem a = Item(L"A");
  a.m_strResponse = L"r";
  a.m_strText1 = "nmea";
  a.m_strText2 = "tag";
  a.m_nCmdIndex = 4;
  a.m_nTrailingValue = 9;
  q.Push(a, 0);
  ASSERT_EQ(q.PopFront(out), 1);
  EXPECT_EQ(out.m_nPageId, 101);
  EXPECT_EQ(out.m_nCmdIndex, 4);
  EXPECT_EQ(out.m_strResponse, L"r");
  EXPECT_EQ(out.m_strText1, "nmea");
  EXPECT_EQ(out.m_strText2, "tag");
  EXPECT_EQ(out.m_nTrailingValue, 9);

  // The command in a gains another terminator with each of these pushes; only the count matters
  // from here on.
  q.Push(a, 0);
  q.Push(a, 1);
  EXPECT_EQ(q.GetCount(), 2);
  q.Clear();
  EXPECT_EQ(q.GetCount(), 0);
  EXPECT_EQ(q.PopFront(out), 0);
}

TEST(AtRequestQueueTest, ItemEventFollowsWhetherItemsAreQueued) {
  CAtRequestQueue q;
  // A timeout of 0 polls the event without waiting.
  EXPECT_FALSE(q.WaitForItem(0));
  CAtRequestItem a = Item(L"A");
  q.Push(a, 0);
  EXPECT_TRUE(q.WaitForItem(0));
  CAtRequestItem out;
  q.PopFront(out);
  // Taking the last item must reset the event, or a consumer would spin on an empty queue.
  EXPECT_FALSE(q.WaitForItem(0));
  std::list<CAtRequestItem> batch{Item(L"B")};
  q.PushList(batch, 0);
  EXPECT_TRUE(q.WaitForItem(0));
  q.Clear();
  EXPECT_FALSE(q.WaitForItem(0));

  // A consumer waiting for work wakes when an item comes.
  std::thread producer([&] {
    CAtRequestItem c = Item(L"C");
    q.Push(c, 0);
  });
  // It does not matter whether the push comes before or during the wait, because the event stays
  // set while an item is queued.
  EXPECT_TRUE(q.WaitForItem(2000));
  producer.join();
}

TEST(AtRequestQueueTest, ABoundDropsTheFarEndAndKeepsWhatWasJustQueued) {
  const struct {
    const char* name;
    std::function<void(CAtRequestQueue&)> fill;
    std::vector<std::wstring> expected;
  } cases[] = {
      {"back pushes keep the newest",
       [](CAtRequestQueue& q) {
         for (const wchar_t* c : {L"A", L"B", L"C", L"D", L"E"}) {
           CAtRequestItem item = Item(c);
           q.Push(item, 0);
         }
       },
       {L"C\r\n", L"D\r\n", L"E\r\n"}},
      {"a front push onto a full queue stays",
       [](CAtRequestQueue& q) {
         for (const wchar_t* c : {L"A", L"B", L"C"}) {
           CAtRequestItem item = Item(c);
           q.Push(item, 0);
         }
         CAtRequestItem urgent = Item(L"U");
         // The full queue A, B, C takes U at the front and loses C at the back: the drop is made
         // at the end opposite to the push.
         q.Push(urgent, 1);
       },
       {L"U\r\n", L"A\r\n", L"B\r\n"}},
      {"a batch keeps its last items",
       [](CAtRequestQueue& q) {
         std::list<CAtRequestItem> batch{Item(L"1"), Item(L"2"), Item(L"3"), Item(L"4")};
         // Four items at the back of a queue bound to 3 push "1" out at the front.
         q.PushList(batch, 0);
       },
       {L"2\r\n", L"3\r\n", L"4\r\n"}},
  };
  for (const auto& c : cases) {
    CAtRequestQueue q;
    // Set before the fill, so every push in the cases below runs against a bound of 3.
    q.SetCapacity(3, "");
    c.fill(q);
    EXPECT_EQ(Drain(q), c.expected) << c.name;
  }
  // Without a bound nothing is dropped; a new bound trims at once.
  CAtRequestQueue q;
  for (int i = 0; i < 50; ++i) {
    CAtRequestItem item = Item(L"X");
    q.Push(item, 0);
  }
  EXPECT_EQ(q.GetCount(), 50);
  // No push is needed for the trim: the count falls from 50 to 5 in the call itself.
  q.SetCapacity(5, "");
  EXPECT_EQ(q.GetCount(), 5);
}

TEST(AtRequestQueueTest, TheMainQueueStaysSmallWhileNoTransportIsActive) {
  ComThread_Process engine;  // no workers: nothing takes the queue
  CAtRequestQueue& main = engine.MainAtQueue();
  // An hour of the common-information page's polls while disconnected.
  for (int i = 0; i < 3000; ++i) {
    CAtRequestItem poll = Item(i % 2 ? L"####" : L"AT+CGMI?", 401);
    poll.m_nCmdIndex = i;
    main.Push(poll, 0);
  }
  EXPECT_EQ(main.GetCount(), static_cast<int>(ComThread_Process::kIdleQueueCapacity));
  CAtRequestItem newest;
  // Pops everything, so newest ends as the last item queued, and the queue is empty for the exact
  // count of 100 further down.
  for (CAtRequestItem item; main.PopFront(item);) newest = item;
  EXPECT_EQ(newest.m_nCmdIndex, 2999);

  // An active transport takes everything queued.
  engine.SetTransport(ComThread_Process::kTransportMbim, true);
  for (int i = 0; i < 100; ++i) {
    CAtRequestItem item = Item(L"AT");
    main.Push(item, 0);
  }
  EXPECT_EQ(main.GetCount(), 100);
  engine.SetTransport(ComThread_Process::kTransportMbim, false);
  for (int i = 0; i < 100; ++i) {
    CAtRequestItem item = Item(L"AT");
    main.Push(item, 0);
  }
  EXPECT_EQ(main.GetCount(), static_cast<int>(ComThread_Process::kIdleQueueCapacity));
}

TEST(AtRequestQueueTest, ConcurrentProducersAndConsumersLoseNothing) {
  CAtRequestQueue q;
  constexpr int kProducers = 4, kPerProducer = 500;
  std::atomic<int> taken{0};
  std::atomic<bool> done{false};
  std::vector<std::thread> threads;
  // The index p is captured by value because the loop changes it while the threads run. Everything
  // else is shared by reference and has to outlive the joins.
  for (int p = 0; p < kProducers; ++p)
    threads.emplace_back([&, p] {
      for (int i = 0; i < kPerProducer; ++i) {
        CAtRequestItem item = Item(L"AT", p);
        // Odd steps use Push, with every third step of them (3, 9, 15) going to the front; even
        // steps send a batch of one. Both paths add exactly one terminator, which the consumers
        // check.
        if (i % 2) {
          q.Push(item, i % 3 == 0 ? 1 : 0);
        } else {
          std::list<CAtRequestItem> batch{item};
          q.PushList(batch, 0);
        }
      }
    });
  std::vector<std::thread> consumers;
  for (int c = 0; c < 2; ++c)
    consumers.emplace_back([&] {
      CAtRequestItem item;
      // done is set only after all producers have joined, so done together with a count of 0 means
      // that no item can still arrive.
      while (!done.load() || q.GetCount() > 0) {
        if (q.PopFront(item)) {
          EXPECT_EQ(item.m_strCommand, L"AT\r\n");
          taken.fetch_add(1);
        } else {
          // The short timeout lets a consumer look at done again; an endless wait could hang once
          // the other consumer has taken the last item.
          q.WaitForItem(5);
        }
      }
    });
  for (auto& t : threads) t.join();
  done.store(true);
  for (auto& t : consumers) t.join();
  EXPECT_EQ(taken.load(), kProducers * kPerProducer);
}

TEST(AtRequestTaggedTest, TaggedItemsCarryTheTagAndReachTheMainQueue) {
  std::list<CAtRequestItem> batch;
  AppendAtRequestTagged(batch, 102, 7, L"AT+COPS?", "cops");
  ASSERT_EQ(batch.size(), 1u);
  // Appending to a batch adds no terminator yet; that happens when the batch is queued.
  EXPECT_EQ(batch.front().m_strCommand, L"AT+COPS?");
  EXPECT_EQ(batch.front().m_strText2, "cops");
  EXPECT_EQ(batch.front().m_nCmdIndex, 7);

  CAtRequestQueue& main = ComThread_Process::GetInstance()->MainAtQueue();
  main.Clear();
  PushAtRequestTagged(102, 3, L"AT+CSQ", "csq", 0);
  // The last argument is the front flag, so "creg", pushed second with 1, is popped before "csq".
  PushAtRequestTagged(102, 4, L"AT+CREG?", "creg", 1);
  CAtRequestItem out;
  ASSERT_EQ(main.PopFront(out), 1);
  EXPECT_EQ(out.m_strCommand, L"AT+CREG?\r\n");
  EXPECT_EQ(out.m_strText2, "creg");
  ASSERT_EQ(main.PopFront(out), 1);
  EXPECT_EQ(out.m_nPageId, 102);
  EXPECT_EQ(out.m_nCmdIndex, 3);
  EXPECT_EQ(out.m_strText2, "csq");
}

}  // namespace
