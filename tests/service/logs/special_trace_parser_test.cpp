// The special trace lines: which events a block reports and what the parser
// keeps (version, database signature, timestamp), the whole-text rule of the
// extractions, what is taken once, the dump markers ending the scan, a NUL
// inside a block hiding nothing, and a block full of "[" scanned in linear
// time.
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "logs/SpecialTraceParser.h"
#include "service/ServiceLog.h"

namespace {

using P = SpecialTraceParser;

std::int32_t Parse(P& p, const std::string& block) {
  return p.ParserRawData(block.c_str(), static_cast<std::int32_t>(block.size()));
}

class SpecialTraceParserTest : public ::testing::Test {
 protected:
  void SetUp() override { g_debugLevel = 0; }
  P parser;
};

TEST_F(SpecialTraceParserTest, BlocksReportTheirEvents) {
  const std::string version = "[@DHL2ELT]MT6890$MOLY.NR15.R3.TC8.PR1.SP.V1";
  const std::string signature = "[@DHL2ELT][UE_info] DB Signature: 0123456789abcdef0123456789ABCDEF";
  const struct {
    const char* name;
    std::string block;
    std::int32_t events;
  } cases[] = {
      {"25 bytes", std::string("[@DHL2ELT] ELT connect!xx").substr(0, 25), 0},
      {"25 bytes with a line end", "[@DHL2ELT] ELT connect!\r\n", 0},
      {"connect", "[@DHL2ELT] ELT connect!\r\n\r\n", P::kEltConnect},
      {"dump start and finish: start ends the scan",
       "[@DHL2ELT]DHL MEMORY DUMP STARTED\n[@DHL2ELT]DHL MEMORY DUMP FINISHED\n", P::kMemoryDumpStarted},
      {"usb dump finished", "xx[@DHL2ELT]DHL USB MEMORY DUMP FINISHED", P::kMemoryDumpFinished},
      {"a dollar after a [ before a marker is a version line", "[x $ y [@DHL2ELT] something else here",
       P::kVersion},
      {"no [ before the marker", "@DHL2ELT] ELT connect! [@DHL2", 0},
      {"signature", signature, P::kDbSignature},
      {"no marker at all", "[ nothing special in this line at all $", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    P p;
    EXPECT_EQ(Parse(p, c.block), c.events);
  }
  EXPECT_EQ(Parse(parser, version), P::kVersion);
  EXPECT_EQ(parser.m_strHw, "MT6890");
  EXPECT_EQ(parser.m_strSw, "MOLY.NR15.R3.TC8.PR1.SP.V1");
}

TEST_F(SpecialTraceParserTest, ExtractionsNeedTheWholeTextAndAreTakenOnce) {
  // A line end after the version line: reported, nothing stored, not tried again.
  EXPECT_EQ(Parse(parser, "[@DHL2ELT]MT6890$MOLY.NR15.R3\r\n"), P::kVersion);
  EXPECT_TRUE(parser.m_bVersionParsed);
  EXPECT_EQ(parser.m_strHw, "");
  EXPECT_EQ(Parse(parser, "[@DHL2ELT]MT6890$MOLY.NR15.R3"), 0);
  EXPECT_EQ(parser.m_strSw, "");
  parser.Reset();
  parser.ParserVersionTrace("[@dhl2elt]mt6890$MOLY.NR15.R3");
  EXPECT_EQ(parser.m_strHw, "mt6890") << "the extraction takes letter case as it comes";

  // The timestamp: taken from the first line that matches, then neither
  // parsed nor reported.
  EXPECT_EQ(Parse(parser, "[@DHL2ELT][UE_info] MD Timestamp: 123"), P::kMdTimestamp);
  EXPECT_EQ(parser.m_mdTimestamp, 123u);
  EXPECT_EQ(Parse(parser, "[@DHL2ELT][UE_info] MD Timestamp: 456"), 0);
  EXPECT_EQ(parser.m_mdTimestamp, 123u);
  parser.Reset();
  // Above 32 bits is no timestamp: the line is tried again.
  EXPECT_EQ(Parse(parser, "[@DHL2ELT][UE_info] MD Timestamp: 4294967296"), P::kMdTimestamp);
  EXPECT_EQ(parser.m_mdTimestamp, P::kNoTimestamp);
  EXPECT_EQ(Parse(parser, "[@DHL2ELT][UE_info] MD Timestamp: 4294967295"), P::kMdTimestamp);
  EXPECT_EQ(parser.m_mdTimestamp, 4294967295u);

  EXPECT_EQ(Parse(parser, "[@DHL2ELT][UE_info] DB Signature: 0123456789abcdef0123456789abcde"), P::kDbSignature);
  EXPECT_EQ(parser.m_strDbSignature, "") << "31 digits";
}

TEST_F(SpecialTraceParserTest, ANulInsideABlockHidesNothing) {
  std::string block = "[binary\0\0\0 block]";
  block.append("\0\0", 2);
  block += "[@DHL2ELT] ELT connect!";
  EXPECT_EQ(Parse(parser, block), P::kEltConnect);
}

TEST_F(SpecialTraceParserTest, ABlockFullOfBracketsIsScannedInLinearTime) {
  std::string block(64 * 1024, '[');
  block += "[@DHL2ELT] ELT connect!";
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(Parse(parser, block), P::kEltConnect);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(500));
}

TEST_F(SpecialTraceParserTest, LineTestsAndCallbacks) {
  EXPECT_TRUE(P::IsSpecialTrace("[@DHL2ELT] ELT connect!"));
  EXPECT_FALSE(P::IsSpecialTrace(" [@DHL2ELT]"));
  EXPECT_FALSE(P::IsSpecialTrace(nullptr));
  EXPECT_TRUE(P::IsMemoryDumpFinishedTrace("[@DHL2ELT]DHL USB MEMORY DUMP FINISHED"));
  EXPECT_TRUE(P::IsVersionTrace("a$b"));
  EXPECT_FALSE(P::IsEltConnectTrace(nullptr));
  const P::EventCallback cb = [](std::int32_t, const SpecialTraceParser&) {};
  parser.RegisterMemoryDumpCallback(cb);
  parser.RegisterEltConnectCallback(cb);
  EXPECT_EQ(parser.m_callbacks.size(), 3u);
  parser.UnregisterMemoryDumpCallback();
  parser.Reset();
  EXPECT_EQ(parser.m_callbacks.size(), 1u) << "a reset keeps the callbacks";
  EXPECT_EQ(parser.m_callbacks.count(P::kEltConnect), 1u);
}

}  // namespace
