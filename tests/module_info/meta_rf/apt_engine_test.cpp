// The APT engine and the capability stores against the simulated module,
// through the META library: rounds of at most 131 blocks and 135 entries,
// the results of every failure, the flag profiles that choose the records,
// the caches, and every malformed answer the module can be made to give.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "module_info/meta_rf/MetaRfLog.h"
#include "module_info/meta_rf/MultiRatAptProfile.h"
#include "orvessa/ModuleTransports.h"
#include "sim/sim_process.h"
#include "support/host_root.h"
#include "win32/display.h"
#include "win32/host.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Runs the engine against a fresh simulated module. Order sets the module up before or between
// transfers, Connect enters META mode, and after a transfer the tests read back what happened in
// two ways: Calls with Of and Arg take apart the module's own call log, while Log and LogCount
// search the lines the library logged. Several tests call TearDown and SetUp themselves to get a
// new module for each case, so both must work more than once per object.
class AptEngine : public ::testing::Test {
 protected:
  void SetUp() override {
    win32::display::UseHeadless();
    // TearDown leaves the module and its folder alive, so on a repeated SetUp the old process has
    // to go before the root it was started with.
    sim_.reset();
    root_.reset();
    root_ = std::make_unique<testing_support::ScopedHostRoot>();
    const fs::path folder = root_->path() / "C" / "Orvessa";
    fs::create_directories(folder);
    // The program folder gets a link to the META library under its own file name, and the variable
    // set next points the program at that folder.
    fs::create_symlink(METACORE_LIBRARY, folder / fs::path(METACORE_LIBRARY).filename());
    ::setenv(win32::host::kProgramDirVariable, folder.c_str(), 1);
    sim_ = std::make_unique<sim::SimProcess>(sim::SimProcess::Options{root_->path(), {}, {}, 10000ms});
    // The capability caches outlive a CMultiRatAptProfileV7 object. Without this, a case would
    // work with the records read from the previous case's module.
    ResetRfCapabilityCaches();
    {
      std::lock_guard<std::mutex> guard(lock_);
      log_.clear();
    }
    // The sink writes under lock_, the same mutex that Log takes, so a line logged on another
    // thread cannot collide with a test reading the log.
    SetMetaRfLogSink([this](const std::string& line) {
      std::lock_guard<std::mutex> guard(lock_);
      log_.push_back(line);
    });
  }
  void TearDown() override {
    // META mode is left while the sink is still set. The sink captures this, so it must be removed
    // before the fixture is destroyed.
    SwitchToNormalMode();
    SetMetaRfLogSink(nullptr);
    ::unsetenv(win32::host::kProgramDirVariable);
  }

  // A failed ASSERT returns from this helper only, so the tests wrap the call in
  // ASSERT_NO_FATAL_FAILURE to stop as well.
  void Connect() { ASSERT_TRUE(SwitchToMeTaMode(sim_->port("META").comNumber)); }
  void Order(const std::string& order) { ASSERT_EQ(sim_->Order(order), "ok") << order; }

  // The module's call log: each call with its key arguments.
  std::vector<std::string> Calls() {
    const std::string reply = sim_->Order("show meta");
    std::vector<std::string> calls;
    // The calls stand between these two markers in the reply. If either is missing the result is
    // an empty list, not a failure.
    const std::size_t from = reply.find("calls: "), to = reply.find(" | pushtx");
    if (from == std::string::npos || to == std::string::npos) return calls;
    // Skips the 7 characters of "calls: " and appends a separator, so that the loop below also
    // finds the end of the last call: "a; b" becomes "a; b; " and gives two entries.
    std::string list = reply.substr(from + 7, to - from - 7) + "; ";
    for (std::size_t at; (at = list.find("; ")) != std::string::npos; list.erase(0, at + 2)) calls.push_back(list.substr(0, at));
    return calls;
  }
  // Keeps the calls whose first word is exactly the ordinal. The space in the prefix test stops
  // "296" from matching a longer number, and the equality test catches a call logged without
  // arguments.
  static std::vector<std::string> Of(const std::vector<std::string>& calls, const std::string& ordinal) {
    std::vector<std::string> out;
    for (const std::string& c : calls)
      if (c.rfind(ordinal + " ", 0) == 0 || c == ordinal) out.push_back(c);
    return out;
  }
  static int Arg(const std::string& call, const std::string& name) {
    const std::size_t at = call.find(" " + name + "=");
    // The leading space and the "=" keep a name from matching inside a longer one. For "blocks"
    // the value starts 6 + 2 = 8 characters after the match; a missing argument gives -1.
    return at == std::string::npos ? -1 : std::stoi(call.substr(at + name.size() + 2));
  }
  std::vector<std::string> Log() {
    std::lock_guard<std::mutex> guard(lock_);
    // Returns a copy made under the lock, so callers can walk it while more lines arrive.
    return log_;
  }
  int LogCount(const std::string& part) {
    int n = 0;
    for (const std::string& l : Log()) n += l.find(part) != std::string::npos;
    return n;
  }

  std::unique_ptr<testing_support::ScopedHostRoot> root_;
  std::unique_ptr<sim::SimProcess> sim_;
  std::mutex lock_;
  std::vector<std::string> log_;
};

TEST_F(AptEngine, TheDefaultLteProfileMovesInRoundsBothWays) {
  ASSERT_NO_FATAL_FAILURE(Connect());
  CMultiRatAptProfileV7 lte(0);
  ASSERT_EQ(lte.UploadFromFlash(), kAptSuccess);
  const auto receives = Of(Calls(), "13205");
  // The upload has to need several rounds, or the checks on round switches below would have
  // nothing to test.
  ASSERT_GE(receives.size(), 3u);
  int blocks = 0;
  for (const std::string& r : receives) {
    EXPECT_LE(Arg(r, "blocks"), 131) << r;
    EXPECT_LE(Arg(r, "entries"), 135) << r;
    // The total over all rounds is kept for comparison with the blocks sent by the download.
    blocks += Arg(r, "blocks");
  }
  // Each new round is announced with the route whose bandwidth did not fit,
  // the route being added when it happened.
  const std::vector<std::string> log = Log();
  int switches = 0;
  std::string current;
  for (const std::string& l : log) {
    // The prefix is 29 characters long, so the rest of the line is the route number. It is
    // remembered because the switch line must name the route being added at that moment.
    if (l.rfind("add to upload: current route ", 0) == 0) current = l.substr(29);
    if (l.rfind("over limitation:  switch route ", 0) == 0) {
      ++switches;
      EXPECT_EQ(l, "over limitation:  switch route " + current + " to next round");
    }
  }
  // The first round is not announced, so n receive calls go with n - 1 switch lines.
  EXPECT_EQ(switches, static_cast<int>(receives.size()) - 1);
  EXPECT_EQ(LogCount("m_vecTpcSettingV7 resize to 106,"), 1);
  // Every record holds the module's targets 1.5, 2.0 and 2.5.
  for (std::uint16_t route : {0, 3, 52, 105}) {
    const TpcSettingV7 record = lte.GetTpcSetting(route, 0);
    EXPECT_EQ(record.routeId(), route);
    // Targets are held in steps of 1/32: 1.5 x 32 = 48, 2.0 x 32 = 64 and 2.5 x 32 = 80.
    EXPECT_EQ(record.target(0), 48);
    EXPECT_EQ(record.target(1), 64);
    EXPECT_EQ(record.target(2), 80);
  }
  // The download sends back every record received, in rounds, the last one
  // marked final; the store is unchanged.
  const std::string before = sim_->Order("show meta");
  ASSERT_EQ(lte.DownloadToFlash(), kAptSuccess);
  const auto sends = Of(Calls(), "13191");
  ASSERT_GE(sends.size(), 3u);
  int sent = 0;
  for (std::size_t i = 0; i < sends.size(); ++i) {
    EXPECT_LE(Arg(sends[i], "blocks"), 131);
    // Only the last send may carry the final mark; with three sends the expected values are 0, 0,
    // 1.
    EXPECT_EQ(Arg(sends[i], "final"), i + 1 == sends.size() ? 1 : 0) << sends[i];
    sent += Arg(sends[i], "blocks");
  }
  EXPECT_EQ(sent, blocks);
  const std::string after = sim_->Order("show meta");
  // The comparison starts at "| apt" because the call log earlier in the reply has grown by the
  // download's own calls.
  EXPECT_EQ(before.substr(before.find("| apt")), after.substr(after.find("| apt")));
}

TEST_F(AptEngine, NothingToTransferGivesTwo) {
  ASSERT_NO_FATAL_FAILURE(Connect());
  // A download before any upload: the route info only.
  CMultiRatAptProfileV7 lte(0);
  ASSERT_EQ(lte.DownloadToFlash(), kAptNothingDone);
  EXPECT_TRUE(Of(Calls(), "13191").empty());
  EXPECT_TRUE(Of(Calls(), "13205").empty());
  // Routes whose slots all hold no blocks.
  Order("meta routes sparse");
  for (std::uint16_t route : {0, 28, 52, 56, 57, 70, 89, 98, 101, 103, 105, 7, 45, 51, 87, 90, 91, 92, 9, 67, 81, 104})
    for (int slot : {0, 1}) Order("meta blocks 0 " + std::to_string(route) + " " + std::to_string(slot) + " 0");
  // The download above already filled the route info, and the sparse routes would not be seen
  // without emptying the caches.
  ResetRfCapabilityCaches();
  CMultiRatAptProfileV7 sparse(0);
  EXPECT_EQ(sparse.UploadFromFlash(), kAptNothingDone);
  EXPECT_TRUE(Of(Calls(), "13205").empty());
}

TEST_F(AptEngine, ARoundAlsoEndsAt135Entries) {
  // Every slot empty, then all but two: the first and the last route's.
  for (int route = 0; route < 106; ++route)
    for (int slot : {0, 1}) sim_->Order("meta blocks 0 " + std::to_string(route) + " " + std::to_string(slot) + " 0");
  ASSERT_NO_FATAL_FAILURE(Connect());
  // 165 entries without a block: no round at all.
  CMultiRatAptProfileV7 lte(0);
  EXPECT_EQ(lte.UploadFromFlash(), kAptNothingDone);
  EXPECT_TRUE(Of(Calls(), "13205").empty());
  Order("meta blocks 0 0 0 2");
  Order("meta blocks 0 105 1 3");
  // The same object sees the new block counts without a cache reset, because the block info is
  // read on each upload.
  ASSERT_EQ(lte.UploadFromFlash(), kAptSuccess);
  const auto receives = Of(Calls(), "13205");
  // Five blocks are far below the limit of 131, so only the entry limit can split this transfer:
  // 135 entries go into the first round and the other 30 of the 165 are left for the second.
  ASSERT_EQ(receives.size(), 2u);
  EXPECT_EQ(Arg(receives[0], "entries"), 135);
  EXPECT_EQ(Arg(receives[0], "blocks"), 2);
  EXPECT_EQ(Arg(receives[1], "blocks"), 3);
  EXPECT_EQ(lte.GetTpcSetting(105, 1).blockCount(), 3u);
}

TEST_F(AptEngine, FailuresGiveTheirResults) {
  // The orders are given before connecting, upload is the result expected from UploadFromFlash,
  // and then, where set, looks at the records afterwards.
  struct Case {
    const char* name;
    std::vector<std::string> orders;
    int upload;
    std::function<void(CMultiRatAptProfileV7&)> then;
  };
  // The first entry confirmed (route 0, slot 0) came with five blocks.
  const auto fiveSkipped = [](CMultiRatAptProfileV7& lte) {
    // The skipped entry leaves its own slot empty, while slot 1 of the same route still arrives,
    // so one bad entry does not end the upload.
    EXPECT_EQ(lte.GetTpcSetting(0, 0).blockCount(), 0u);
    EXPECT_EQ(lte.GetTpcSetting(0, 1).target(0), 48);
  };
  const Case cases[] = {
      {"bad bandwidth", {"meta malform badbw"}, kAptCapability, nullptr},
      {"route not requested", {"meta malform badroute"}, kAptCapability, nullptr},
      {"more entries than the response holds", {"meta malform overflow"}, kAptCallFailed, nullptr},
      {"counts beyond any record", {"meta malform hugecounts"}, kAptCallFailed, nullptr},
      {"L1 status not SUCCESS", {"meta l1 13205 0"}, kAptL1Status, nullptr},
      {"refused without a status", {"meta error 13205 11"}, kAptCallFailed, nullptr},
      {"block info fails", {"meta error 13301 9"}, kAptCallFailed, nullptr},
      {"a slot with more than four blocks is not read", {"meta blocks 0 3 0 5"}, kAptSuccess, nullptr},
      {"an entry with five blocks is skipped", {"meta malform fiveblocks"}, kAptSuccess, fiveSkipped},
      {"fixed counts above the room", {"meta flags 0x101 1 0 0 0", "meta malform fixedcount"}, kAptSuccess, nullptr},
      {"sparse routes", {"meta routes sparse"}, kAptSuccess, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // GoogleTest runs these two around the whole test only, so each case calls them itself to
    // start with a new module, empty caches and an empty log.
    TearDown();
    SetUp();
    for (const std::string& o : c.orders) ASSERT_NO_FATAL_FAILURE(Order(o));
    ASSERT_NO_FATAL_FAILURE(Connect());
    CMultiRatAptProfileV7 lte(0);
    EXPECT_EQ(lte.UploadFromFlash(), c.upload);
    if (c.then) c.then(lte);
    // A capability failure stops the upload part way, unlike a refusal of the whole call, and
    // leaves records that can still be downloaded.
    if (c.upload == kAptCapability) {
      // The records confirmed before the bad entry are kept and sent back.
      EXPECT_EQ(lte.DownloadToFlash(), kAptSuccess);
      EXPECT_FALSE(Of(Calls(), "13191").empty());
    }
  }
}

TEST_F(AptEngine, SkippedSlotsStayInvalidAndSparseRoutesSizeTheRecords) {
  // Route 3 slot 0 holds five blocks: never requested, never written back.
  Order("meta blocks 0 3 0 5");
  ASSERT_NO_FATAL_FAILURE(Connect());
  CMultiRatAptProfileV7 lte(0);
  ASSERT_EQ(lte.UploadFromFlash(), kAptSuccess);
  EXPECT_EQ(LogCount("route 3 bw[0] holds 5 blocks, more than a record holds: not read"), 1);
  EXPECT_EQ(lte.GetTpcSetting(3, 0).blockCount(), 0u);
  ASSERT_EQ(lte.DownloadToFlash(), kAptSuccess);
  // The module still holds its original targets for the slot that was not read, so the download
  // did not overwrite it with an empty record.
  EXPECT_EQ(sim_->Order("show meta apt 0 3 0"), "ok 48 64 80");
  // Only slot 0 was left out; the same route's record for bandwidth 10000 is still sent.
  EXPECT_EQ(LogCount("add to download : route 3 bw 10000"), 1);

  // Sparse routes: ids up to 105 with fewer routes; the records cover 106.
  TearDown();
  SetUp();
  Order("meta routes sparse");
  ASSERT_NO_FATAL_FAILURE(Connect());
  CMultiRatAptProfileV7 sparse(0);
  ASSERT_EQ(sparse.UploadFromFlash(), kAptSuccess);
  // The size follows the highest route id, 105 + 1 = 106, and not the number of routes, since
  // records are looked up by id.
  EXPECT_EQ(LogCount("m_vecTpcSettingV7 resize to 106,"), 1);
  EXPECT_EQ(sparse.GetTpcSetting(105, 1).target(2), 80);
  // The last valid pair is route 105 with slot 4. One step further in either direction, route 106
  // or slot 5, must be refused.
  EXPECT_TRUE(sparse.HasRecord(105, 4));
  EXPECT_FALSE(sparse.HasRecord(106, 0));
  EXPECT_FALSE(sparse.HasRecord(0, 5));
}

TEST_F(AptEngine, SendFailures) {
  struct Case {
    const char* name;
    const char* order;
    int download;
    // Compared with whole log lines, so it has to hold the complete text. In the case without a
    // NUL, the text runs from byte 129 to the end of the 196-byte response, which gives 67
    // characters.
    std::string logged;
  };
  const Case cases[] = {
      {"L1 status 0 with a text", "meta l1 13191 0", kAptL1Status, "L1 status code = 0 (SUCCESS = 1)\nL1 status forced"},
      {"a text without its NUL", "meta malform nonul", kAptL1Status,
       "L1 status code = 0 (SUCCESS = 1)\n" + std::string(196 - 129, 'X')},
      {"refused without a status", "meta error 13191 11", kAptCallFailed, "META: the target refused the transfer"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    ASSERT_NO_FATAL_FAILURE(Connect());
    CMultiRatAptProfileV7 lte(0);
    ASSERT_EQ(lte.UploadFromFlash(), kAptSuccess);
    // The fault is ordered after the upload, so the records are complete and only the send can
    // fail.
    ASSERT_NO_FATAL_FAILURE(Order(c.order));
    EXPECT_EQ(lte.DownloadToFlash(), c.download);
    // The full profile needs several sends, so a single call shows that a failed round is neither
    // repeated nor followed by the next one.
    EXPECT_EQ(Of(Calls(), "13191").size(), 1u);
    const std::vector<std::string> log = Log();
    EXPECT_NE(std::find(log.begin(), log.end(), c.logged), log.end());
  }
}

// Which records each flag profile reads, and what an upload gives per RAT.
TEST_F(AptEngine, FlagProfilesChooseTheRecords) {
  // The ordinals in read must each appear in the call log and those in notRead must not. The
  // numbers are the results of the LTE upload, the NR upload and the LTE download.
  struct Case {
    const char* name;
    std::vector<std::string> orders;
    std::vector<std::string> read, notRead;
    int lte, nr, download;
  };
  const Case cases[] = {
      {"counted, 20-byte block info", {}, {"13291", "13290", "13270", "13301", "15004"}, {"13189", "13246", "13271"},
       kAptSuccess, kAptSuccess, kAptSuccess},
      {"counted, 16-byte block info", {"meta flags 0x101 1 1 0 0"}, {"13290", "13271"}, {"13301", "13246"},
       kAptSuccess, kAptSuccess, kAptSuccess},
      {"fixed long", {"meta flags 0x101 1 0 0 0"}, {"13246", "13244"}, {"13291", "13270", "13189", "13204"},
       kAptSuccess, kAptSuccess, kAptSuccess},
      {"fixed short", {"meta flags 0x101 0 0 0 0"}, {"13189", "13204"}, {"13246", "13244"}, kAptSuccess, kAptSuccess,
       kAptSuccess},
      // Without the multi-RAT record: the short fixed record, and NR never
      // reads its CA configuration, so its route info fails.
      {"no multi-RAT capability", {"meta support META_MMRf_GetRfCapability_r off"}, {"13189", "13204"},
       {"13002", "15004", "13246"}, kAptSuccess, kAptNoRouteInfo, kAptSuccess},
      // 28-byte routes asked for, but the fixed record has only 24-byte ones.
      {"268 without 220", {"meta flags 0x101 1 0 0 1"}, {"13246"}, {"13291", "13205"}, kAptNothingDone,
       kAptNothingDone, kAptNothingDone},
      {"no CA configuration bits", {"meta flags 0x1 1 1 0 1"}, {"13291"}, {"15004"}, kAptSuccess, kAptNoRouteInfo,
       kAptSuccess},
      {"CA configuration of another kind", {"meta caword 0x9"}, {"15004"}, {}, kAptSuccess, kAptNoRouteInfo,
       kAptSuccess},
      // 264: the extended arrays are asked for and no block moves.
      {"264", {"meta flags 0x101 1 1 1 1"}, {"13290"}, {"13205", "13191"}, kAptNothingDone, kAptNothingDone,
       kAptNothingDone},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    for (const std::string& o : c.orders) ASSERT_NO_FATAL_FAILURE(Order(o));
    ASSERT_NO_FATAL_FAILURE(Connect());
    CMultiRatAptProfileV7 nr(1), lte(0);
    EXPECT_EQ(lte.UploadFromFlash(), c.lte);
    EXPECT_EQ(nr.UploadFromFlash(), c.nr);
    EXPECT_EQ(lte.DownloadToFlash(), c.download);
    // Taken after all three transfers, so a record counts as read whichever of them asked for it.
    const std::vector<std::string> calls = Calls();
    for (const std::string& o : c.read) EXPECT_FALSE(Of(calls, o).empty()) << o;
    for (const std::string& o : c.notRead) EXPECT_TRUE(Of(calls, o).empty()) << o;
  }
}

TEST_F(AptEngine, AFailedFillIsNotRetried) {
  ASSERT_NO_FATAL_FAILURE(Order("meta error 11015 7"));
  ASSERT_NO_FATAL_FAILURE(Connect());
  CMultiRatAptProfileV7 lte(0);
  EXPECT_EQ(lte.UploadFromFlash(), kAptNoRouteInfo);
  ASSERT_NO_FATAL_FAILURE(Order("meta error 11015 off"));
  // Marks the end of the calls made while the error was active; what comes after this index
  // belongs to the later attempts.
  const std::size_t before = Calls().size();
  // The module would answer now, but the failed fill is remembered, so upload and download keep
  // giving the same result until the caches are reset.
  EXPECT_EQ(lte.UploadFromFlash(), kAptNoRouteInfo);
  EXPECT_EQ(lte.DownloadToFlash(), kAptNoRouteInfo);
  const std::vector<std::string> calls = Calls();
  const std::vector<std::string> later(calls.begin() + static_cast<std::ptrdiff_t>(before), calls.end());
  for (const char* capability : {"296", "11015", "13002", "13291", "13290", "13189", "13246"})
    EXPECT_TRUE(Of(later, capability).empty()) << capability;
  EXPECT_EQ(Of(later, "13270").size(), 1u);  // the block info is read each upload
  // A warning for the user, not for the log alone.
  lte.GetTpcSetting(0, 0);
  // Exactly one warning is expected, although both uploads and the download failed for the same
  // reason before the record was asked for.
  EXPECT_EQ(lte.TakeWarnings(), std::vector<std::string>{"Fail to get the route info"});
}

}  // namespace
