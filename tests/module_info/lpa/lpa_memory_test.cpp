// The monitored allocator. The call count is process-wide, so each case runs
// in a process of its own (a death-test child) and exits 0 when its checks
// hold; the allocator's reports are read from the log it writes.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/lpa_log.h"
#include "core/lpa_memory.h"
#include "support/scratch_folder.h"

namespace {

// Ends the child at once with a code that tells which check failed. The parent expects 0, so any
// other code fails the test. std::_Exit runs no destructors or exit handlers, so nothing is
// cleaned up in the child.
#define CHECK_OR_EXIT(cond, code) \
  do {                            \
    if (!(cond)) std::_Exit(code); \
  } while (0)

class LpaMemoryTest : public ::testing::Test {
 protected:
  // The "threadsafe" style starts the test program anew for each child instead of only forking it.
  // The child's allocator therefore begins with its call count at zero, whatever ran before in the
  // parent.
  void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
  // In the child: the allocator's log at DEB in the scratch folder.
  void OpenLog() {
    // Level DEB lets the allocator's debug reports through. A child that checks reports calls this
    // before its first allocation.
    lpaLogInstall();
    lpaLogOperations()->setLevel(LPA_LOG_DEB);
    lpaLogOperations()->open((scratch.path() / "lpa.log").c_str(), (scratch.path() / "lpa.backup.log").c_str());
  }
  std::string LogText() {
    // The flush comes first because the file is read through a second stream, which sees only what
    // has reached the file.
    lpaLogFlush();
    std::ifstream in(scratch.path() / "lpa.log");
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }
  bool Logged(const char* text) { return LogText().find(text) != std::string::npos; }

  testing_support::ScratchFolder scratch;
};

// Rules 1 to 3 go by the call's number and rules 4 to 6 by its size. With 5, rule 1 refuses the
// 5th call alone. With 4, rule 2 refuses the calls after the 4th and rule 3 the 4th as well. With
// 100, rule 4 refuses exactly 100 bytes, rule 5 more than 100, and rule 6 100 or more. Rule
// numbers 0 and 7 are refused.
TEST_F(LpaMemoryTest, EachInjectionRuleRefusesItsCalls) {
  const struct {
    std::uint8_t rule;
    std::int32_t value;
    std::uint32_t sizes[6];
    bool refused[6];
  } cases[] = {
      {1, 5, {8, 8, 8, 8, 8, 8}, {false, false, false, false, true, false}},
      {2, 4, {8, 8, 8, 8, 8, 8}, {false, false, false, false, true, true}},
      {3, 4, {8, 8, 8, 8, 8, 8}, {false, false, false, true, true, true}},
      {4, 100, {99, 100, 101, 100, 1, 2}, {false, true, false, true, false, false}},
      {5, 100, {99, 100, 101, 1000, 1, 2}, {false, false, true, true, false, false}},
      {6, 100, {99, 100, 101, 1000, 1, 2}, {false, true, true, true, false, false}},
  };
  for (const auto& c : cases) {
    // One child for each rule keeps the numbering right: i = 0 is the first call of the process.
    EXPECT_EXIT(
        {
          CHECK_OR_EXIT(lpaCoreMemorySetParamGenerateErr(c.rule, c.value), 2);
          for (int i = 0; i < 6; ++i) {
            // The result must be null exactly where the table says so. Exit code 10 + i names the
            // call that differed, so 14 means the 5th.
            std::uint8_t* p = _lpaCoreMemoryAlloc(c.sizes[i], __FILE__, __LINE__);
            CHECK_OR_EXIT((p == nullptr) == c.refused[i], 10 + i);
            // A refused call passes null on to the free, which has to accept it.
            _lpaCoreMemoryFree(p ? p : nullptr);
          }
          std::int32_t v = 0;
          CHECK_OR_EXIT(lpaCoreMemoryGetGenerateErr(c.rule, &v) && v == c.value, 3);
          CHECK_OR_EXIT(!lpaCoreMemorySetParamGenerateErr(7, 1) && !lpaCoreMemoryGetGenerateErr(0, &v), 4);
          std::_Exit(0);
        },
        ::testing::ExitedWithCode(0), "")
        << "rule " << int(c.rule);
  }
}

// The request for zero bytes gives null but still counts as call 1. Rule 1 set to 2 therefore hits
// the very next call, although that one is the first with a real size.
TEST_F(LpaMemoryTest, ZeroBytesAreRefusedButCounted) {
  EXPECT_EXIT(
      {
        CHECK_OR_EXIT(_lpaCoreMemoryAlloc(0, __FILE__, __LINE__) == nullptr, 1);
        CHECK_OR_EXIT(lpaCoreMemoryCounters().allocCalls == 1, 2);
        lpaCoreMemorySetParamGenerateErr(1, 2);  // the second call overall
        CHECK_OR_EXIT(_lpaCoreMemoryAlloc(4, __FILE__, __LINE__) == nullptr, 3);
        std::_Exit(0);
      },
      ::testing::ExitedWithCode(0), "");
}

// The second free must only be reported and leave the live count alone. Then 9 bytes are written
// into a block of 8, which damages the first guard byte behind it. That block is reported and
// kept, so the live count stays one above the value taken after the first free.
TEST_F(LpaMemoryTest, DoubleFreeAndOverrunAreReportedAndNothingIsFreedTwice) {
  EXPECT_EXIT(
      {
        OpenLog();
        std::uint8_t* p = _lpaCoreMemoryAlloc(16, __FILE__, __LINE__);
        std::memset(p, 1, 16);
        _lpaCoreMemoryFree(p);
        const std::int32_t live = lpaCoreMemoryCounters().liveBlocks;
        _lpaCoreMemoryFree(p);  // the area went back to the system: never read
        CHECK_OR_EXIT(Logged("already free"), 1);
        CHECK_OR_EXIT(lpaCoreMemoryCounters().liveBlocks == live, 2);

        std::uint8_t* q = _lpaCoreMemoryAlloc(8, __FILE__, __LINE__);
        std::memset(q, 2, 9);  // one byte past the end
        _lpaCoreMemoryFree(q);
        CHECK_OR_EXIT(Logged("invalid End Tag"), 3);
        CHECK_OR_EXIT(lpaCoreMemoryCounters().liveBlocks == live + 1, 4);  // kept
        std::_Exit(0);
      },
      ::testing::ExitedWithCode(0), "");
}

// Of 30 bytes the first 20 are written, so 30 - 20 = 10 are reported, and the zeros written count
// as used. A block that wasn't touched at all gives no such report. The log's size is taken before
// that second free, so that the search covers only the text added by it and not the first block's
// report.
TEST_F(LpaMemoryTest, UnusedBytesAtTheEndAreCounted) {
  EXPECT_EXIT(
      {
        OpenLog();
        std::uint8_t* p = _lpaCoreMemoryAlloc(30, __FILE__, __LINE__);
        std::memset(p, 0, 20);
        _lpaCoreMemoryFree(p);
        CHECK_OR_EXIT(Logged("last 10 bytes seems not be used (memory block size : 30)"), 1);
        CHECK_OR_EXIT(Logged("Memory block allocated at"), 2);
        std::uint8_t* untouched = _lpaCoreMemoryAlloc(30, __FILE__, __LINE__);
        const std::size_t before = LogText().size();
        _lpaCoreMemoryFree(untouched);
        CHECK_OR_EXIT(LogText().find("seems not be used", before) == std::string::npos, 3);
        std::_Exit(0);
      },
      ::testing::ExitedWithCode(0), "");
}

// One block more than the table has entries: the last one gets no entry but is still handed out,
// with a report. It is freed first and reported as having no entry. After the others are freed
// both counters must be 0, so the block without an entry may not leave them off balance.
TEST_F(LpaMemoryTest, BlocksBeyondTheTableAreHandedOutAndFreed) {
  EXPECT_EXIT(
      {
        OpenLog();
        std::vector<std::uint8_t*> blocks;
        for (int i = 0; i < kLpaMemoryBlockEntries + 1; ++i) blocks.push_back(_lpaCoreMemoryAlloc(4, __FILE__, __LINE__));
        for (auto* b : blocks) CHECK_OR_EXIT(b != nullptr, 1);
        CHECK_OR_EXIT(Logged("Unable to obtain a free entry on _ptrMemoryBlockInformation object"), 2);
        _lpaCoreMemoryFree(blocks.back());
        CHECK_OR_EXIT(Logged("not contains entry on _memoryAllocationInformation object"), 3);
        for (int i = 0; i < kLpaMemoryBlockEntries; ++i) _lpaCoreMemoryFree(blocks[static_cast<std::size_t>(i)]);
        CHECK_OR_EXIT(lpaCoreMemoryCounters().liveBlocks == 0 && lpaCoreMemoryCounters().currentBytes == 0, 4);
        std::_Exit(0);
      },
      ::testing::ExitedWithCode(0), "");
}

// Three pointers the allocator didn't hand out: a stack array, a block from malloc, and an address
// 8 bytes into a block of its own. Each must give one "invalid Begin Tag" report, and the live
// count must stay at 1 for the real block. That block is then freed through its true start, and
// the malloc block by std::free.
TEST_F(LpaMemoryTest, ForeignPointersAreReportedAndNeverRead) {
  EXPECT_EXIT(
      {
        OpenLog();
        std::uint8_t* mine = _lpaCoreMemoryAlloc(64, __FILE__, __LINE__);
        char stack[4] = {};
        auto* heap = static_cast<std::uint8_t*>(std::malloc(2));
        // Each would be read out of bounds if its guard bytes were looked at.
        _lpaCoreMemoryFree(reinterpret_cast<std::uint8_t*>(stack));
        _lpaCoreMemoryFree(heap);
        _lpaCoreMemoryFree(mine + 8);
        const std::string text = LogText();
        std::size_t n = 0;
        for (std::size_t at = text.find("invalid Begin Tag"); at != std::string::npos; at = text.find("invalid Begin Tag", at + 1)) ++n;
        CHECK_OR_EXIT(n == 3, 1);
        CHECK_OR_EXIT(text.find("Memory block before at real memory") != std::string::npos, 2);
        CHECK_OR_EXIT(lpaCoreMemoryCounters().liveBlocks == 1, 3);
        _lpaCoreMemoryFree(mine);
        std::free(heap);
        std::_Exit(0);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace
