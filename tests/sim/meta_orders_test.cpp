// The META model's orders: what each takes and refuses, and what "show
// meta" tells before any META call.
#include <gtest/gtest.h>

#include <string>

#include "sim/sim_process.h"
#include "support/host_root.h"

namespace {

// Sends text orders to a running simulator and checks the replies, with no META call made. One
// test walks a table of accepted and refused orders; the other changes stored blocks and compares
// what the simulator tells before and after. The host root is declared first, so it exists before
// the simulator starts and outlives it.
class MetaOrdersTest : public ::testing::Test {
 protected:
  testing_support::ScopedHostRoot root;
  sim::SimProcess simulator;
};

TEST_F(MetaOrdersTest, OrdersTakeTheirArgumentsAndRefuseOthers) {
  struct Case {
    const char* order;
    bool ok;
  };
  // The rows run in order against one simulator, so an accepted order stays in force for the rows
  // after it.
  const Case cases[] = {
      {"meta flags 0x101 1 1 0 1", true},  {"meta flags 1 2 3 4", false},       {"meta flags 1 2 3 4 -5", false},
      {"meta caword 0x5", true},           {"meta caword 4294967296", false},   {"meta support META_X off", true},
      {"meta support META_X maybe", false}, {"meta l1 13205 0", true},          {"meta l1 13191 off", true},
      {"meta l1 13002 0", false},          {"meta l1 13205 256", false},        {"meta routes sparse", true},
      {"meta routes few", false},          {"meta blocks 0 105 1 200", true},   {"meta blocks 0 106 0 1", false},
      {"meta blocks 1 53 2 0", true},      {"meta blocks 0 2 1 1", false},      {"meta blocks 2 0 0 1", false},
      {"meta malform nonul", true},        {"meta malform off", true},          {"meta malform other", false},
      {"show meta apt 0 105 1", true},     {"show meta apt 0 2 1", false},      {"show meta apt 0 x 1", false},
      {"show meta", true},                 {"show other", false},
  };
  for (const Case& c : cases) {
    const std::string reply = simulator.Order(c.order);
    // With position 0, rfind can match at the start and nowhere else: "ok 48 64 80" gives 0 for
    // "ok", another opening gives npos.
    EXPECT_EQ(reply.rfind(c.ok ? "ok" : "error", 0), 0u) << c.order << ": " << reply;
  }
}

TEST_F(MetaOrdersTest, ShowMetaTellsTheStoreAndTheSlots) {
  EXPECT_EQ(simulator.Order("show meta apt 0 3 0"), "ok 48 64 80");
  ASSERT_EQ(simulator.Order("meta blocks 0 3 0 0"), "ok");
  EXPECT_EQ(simulator.Order("show meta apt 0 3 0"), "ok none");
  const std::string show = simulator.Order("show meta");
  EXPECT_EQ(show.rfind("ok calls: | pushtx off none | contrx off none | apt lte=", 0), 0u) << show;
  // A slot's blocks changed: the LTE checksum changes, the NR one does not.
  ASSERT_EQ(simulator.Order("meta blocks 1 0 0 4"), "ok");
  const std::string after = simulator.Order("show meta");
  // The 14 characters are the five of " lte=" and nine after it. An order whose first number is 1
  // must leave them alone.
  EXPECT_EQ(show.substr(show.find(" lte="), 14), after.substr(after.find(" lte="), 14));
  EXPECT_NE(show.substr(show.find(" nr=")), after.substr(after.find(" nr=")));
}

}  // namespace
