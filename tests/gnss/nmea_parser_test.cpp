/*
 * Feeds made-up NMEA sentences to the sentence parser and checks the record it fills, along with
 * some of its inner counters. The parser keeps its record from one sentence to the next, so the
 * order of the feeds matters, and a test that needs a clean start in its middle calls SetUp again.
 * Satellites are looked up by slot, an index derived from the talker or system and the number
 * sent. Chunked feeding is measured against feeding single bytes, and number reading against
 * strtod.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "gnss/NmeaSentenceParser.h"

namespace {

// "$<body>*HH\r\n" with the correct checksum.
std::string Sentence(const std::string& body) {
  // The sum is the XOR of the characters between '$' and '*', neither of them included, written in
  // upper-case hex. The parser turns down lower-case digits, so the format matters.
  unsigned char sum = 0;
  for (char c : body) sum ^= static_cast<unsigned char>(c);
  char hex[3];
  std::snprintf(hex, sizeof hex, "%02X", sum);
  return "$" + body + "*" + hex + "\r\n";
}

// SetUp runs before each test and is also called by hand inside tests. It replaces the parser, so
// a reference taken from fix() earlier dangles afterwards; the tests ask for fix() anew instead of
// keeping one across the call.
class Parser : public ::testing::Test {
 protected:
  void SetUp() override {
    p_ = std::make_unique<NmeaSentenceParser>();
    p_->Reset();
  }
  // As the NMEA worker feeds a chunk.
  void Feed(const std::string& text) { p_->Feed(text.data(), text.size()); }
  const NmeaFixRecord& fix() const { return p_->fix; }
  std::unique_ptr<NmeaSentenceParser> p_;
};

// Holds the body without '$' and checksum, 64 characters long. The long-line test further down
// computes its padding from this size.
const std::string kGga = "GPGGA,123519.25,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,";

TEST_F(Parser, GgaWithAValidChecksumFillsTimePositionAndCounts) {
  Feed(Sentence(kGga));
  EXPECT_EQ(fix().fixValid, 1);
  EXPECT_EQ(fix().hour, 12);
  EXPECT_EQ(fix().minute, 35);
  EXPECT_EQ(fix().second, 19);
  EXPECT_EQ(fix().millisecond, 250);
  EXPECT_NEAR(fix().latitude, 48.1173, 1e-4);
  EXPECT_NEAR(fix().longitude, 11.516667, 1e-5);
  EXPECT_EQ(fix().satellitesUsed, 8);
  EXPECT_FLOAT_EQ(fix().hdop, 0.9f);
  EXPECT_FLOAT_EQ(fix().altitude, 545.4f);
}

TEST_F(Parser, LinesWithABadOrMissingChecksumChangeNothing) {
  const std::string cases[] = {
      "$" + kGga + "\r\n",                           // no '*'
      "$" + kGga + "*00\r\n",                        // wrong sum
      "$" + kGga + "*",                              // cut before its digits, then newline below
  };
  // A fresh parser for each case, so a value accepted by mistake can't come from, or hide behind,
  // the case before.
  for (const auto& c : cases) {
    SetUp();
    Feed(c + "\n");
    EXPECT_EQ(fix().fixValid, 0) << c;
    EXPECT_EQ(fix().hour, 0) << c;
  }
  // The same sentence with its checksum in lower-case hexadecimal.
  std::string s = Sentence("GPRMC,010203,A,1000.000,N,02000.000,E,1.0,8.0,311224,,,A");
  const auto star = s.find('*');
  bool hasLetter = false;
  for (std::size_t i = star + 1; i < star + 3; ++i)
    if (s[i] >= 'A' && s[i] <= 'F') {
      // Turns the letters of the checksum to lower case and leaves its value alone. The assertion
      // after the loop makes sure there was a letter to change; with digits only, the sentence
      // would be a correct one and the test would prove nothing.
      s[i] = static_cast<char>(s[i] - 'A' + 'a');
      hasLetter = true;
    }
  ASSERT_TRUE(hasLetter) << s;
  SetUp();
  Feed(s);
  // The date 311224 would have set the day to 31, so a 0 shows that the sentence was dropped as a
  // whole.
  EXPECT_EQ(fix().day, 0);
  EXPECT_EQ(fix().fixValid, 0);
}

TEST_F(Parser, ADollarInMidLineRestartsTheSentenceAndAPrefixIsDiscarded) {
  // The unfinished "$GPxx" is thrown away as soon as the next '$' arrives, so its characters don't
  // enter the checksum of the real sentence.
  Feed("+ELCS: garbage $GPxx" + std::string("+ELCS: ") + Sentence(kGga));
  EXPECT_EQ(fix().fixValid, 1);
  EXPECT_EQ(fix().satellitesUsed, 8);
}

TEST_F(Parser, SentenceTypeIsReadAfterAnyTalker) {
  // The date reads day, month, year: 311224 is 31 December 2024. S and W make both coordinates
  // negative, 1000.000 being 10 degrees and 02000.000 being 20.
  const std::string rmc = ",010203.5,A,1000.000,S,02000.000,W,1.5,270.0,311224,,,A";
  for (const char* talker : {"GN", "GP", "BD"}) {
    SetUp();
    Feed(Sentence(std::string(talker) + "RMC" + rmc));
    EXPECT_EQ(fix().fixValid, 1) << talker;
    EXPECT_EQ(fix().year, 2024) << talker;
    EXPECT_EQ(fix().month, 12);
    EXPECT_EQ(fix().day, 31);
    EXPECT_NEAR(fix().latitude, -10.0, 1e-9);
    EXPECT_NEAR(fix().longitude, -20.0, 1e-9);
    EXPECT_FLOAT_EQ(fix().speed, 1.5f);
    EXPECT_FLOAT_EQ(fix().course, 270.0f);
  }
  SetUp();
  Feed(Sentence("PQGGA,101010,0100.000,N,00100.000,,1,3,1.0,1.0,M,,M,,"));
  EXPECT_EQ(fix().fixValid, 1);
  EXPECT_NEAR(fix().longitude, 1.0, 1e-9);  // an empty hemisphere leaves it unsigned
  SetUp();
  // VTG and ZDA have valid checksums but are not sentence types that give a fix here, so the
  // record stays without one.
  Feed(Sentence("GPVTG,1,2,3") + Sentence("GPZDA,1,2"));
  EXPECT_EQ(fix().fixValid, 0);
}

TEST_F(Parser, FixQualityAndRmcStatusAndModeDecideWhatIsWritten) {
  Feed(Sentence(kGga));
  // Quality 0 takes back the valid flag and nothing else of what is checked here: the hour stays
  // 12, not 23, and the latitude stays that of the last good fix.
  Feed(Sentence("GPGGA,235959,0000.000,N,00000.000,E,0,00,9.9,0,M,,M,,"));
  EXPECT_EQ(fix().fixValid, 0);
  EXPECT_EQ(fix().hour, 12);  // unchanged by the invalid fix
  EXPECT_NEAR(fix().latitude, 48.1173, 1e-4);

  SetUp();
  // Mode N still lets the date through, but neither the time nor the speed. The next case is the
  // reverse: with status V and mode A, the time and position are written while the date stays at
  // 0.
  Feed(Sentence("GPRMC,111111,A,1000.000,N,02000.000,E,3.0,4.0,010225,,,N"));
  EXPECT_EQ(fix().year, 2025);
  EXPECT_EQ(fix().hour, 0);
  EXPECT_FLOAT_EQ(fix().speed, 0.0f);

  SetUp();
  Feed(Sentence("GPRMC,111111,V,1000.000,N,02000.000,E,3.0,4.0,010225,,,A"));
  EXPECT_EQ(fix().year, 0);
  EXPECT_EQ(fix().hour, 11);
  EXPECT_NEAR(fix().latitude, 10.0, 1e-9);

  // Version 2.2 has no mode indicator (12 fields): never a valid fix.
  SetUp();
  Feed(Sentence("GPRMC,111111,A,1000.000,N,02000.000,E,3.0,4.0,010225,,"));
  EXPECT_EQ(fix().fixValid, 0);
  EXPECT_EQ(fix().year, 2025);
}

TEST_F(Parser, GsvSlotsFollowTheTalker) {
  // The slot is the number sent plus an offset for the system: GLONASS 5 + 64 = 69, Galileo 5 +
  // 100 = 105, BeiDou 7 + 200 = 207. A number already in the system's own range is kept, as with
  // GL 70 or PQ 207. QZSS 3 and 195 share slot 143, since 195 - 192 = 3. Under GP, 32 is still
  // system 1, 40 is system 7, and 131 moves down by 87 to slot 44. The prn field keeps the number
  // as it was sent.
  struct Case {
    const char* talker;
    int prn;
    int slot;
    int system;
  } cases[] = {
      {"GL", 5, 69, 2},  {"GL", 70, 70, 2},  {"BD", 7, 207, 3},   {"GB", 7, 207, 3},
      {"GP", 12, 12, 1}, {"GA", 5, 105, 4},  {"GQ", 3, 143, 5},   {"GQ", 195, 143, 5},
      {"GI", 2, 152, 6}, {"GN", 12, 12, 1},  {"GN", 70, 70, 2},   {"GN", 210, 210, 3},
      {"PQ", 7, 207, 3}, {"PQ", 207, 207, 3}, {"GP", 40, 40, 7},  {"GN", 40, 40, 7},
      {"GP", 131, 44, 7}, {"GP", 32, 32, 1},
  };
  for (const auto& c : cases) {
    SetUp();
    // The comma at the end closes the azimuth and starts no further field, as the field splitting
    // test shows, so the SNR is read from a sentence that stops short of it.
    Feed(Sentence(std::string(c.talker) + "GSV,1,1,01," + std::to_string(c.prn) + ",45,180,"));
    const auto& e = fix().satellites[c.slot];
    EXPECT_EQ(e.inView, 1) << c.talker << c.prn;
    EXPECT_EQ(e.prn, c.prn);
    EXPECT_EQ(e.system, c.system);
    EXPECT_EQ(e.elevation, 45);
    EXPECT_EQ(e.azimuth, 180);
    EXPECT_EQ(e.snr, 0);  // empty SNR field
  }
}

// A multi-constellation epoch: the same small number in four systems names
// four satellites, and each system's GSA marks its own satellites used.
TEST_F(Parser, SystemsKeepTheirOwnSlotsAndUsedFlags) {
  Feed(Sentence("GPGSV,1,1,02,05,40,100,41,07,30,200,38"));
  Feed(Sentence("GLGSV,1,1,01,05,20,110,33"));
  Feed(Sentence("GAGSV,1,1,01,05,50,120,44"));
  Feed(Sentence("GBGSV,1,1,02,05,60,130,45,07,10,140,20"));
  Feed(Sentence("GNGSA,A,3,05,,,,,,,,,,,,1.5,0.8,1.2,1"));
  // The last field of a GN sentence names the system by the NMEA numbering, which differs from the
  // record's: 3 is Galileo there, but Galileo is system 4 in the record. This line must therefore
  // mark slot 105, not 205, and the next one, with 4, BeiDou's slot 207.
  Feed(Sentence("GNGSA,A,3,05,,,,,,,,,,,,1.5,0.8,1.2,3"));
  Feed(Sentence("GNGSA,A,3,07,,,,,,,,,,,,1.5,0.8,1.2,4"));
  Feed(Sentence("GLGSA,A,3,69,,,,,,,,,,,,1.5,0.8,1.2"));
  struct Expect {
    int slot, system, snr, used;
  } expected[] = {{5, 1, 41, 1}, {7, 1, 38, 0}, {69, 2, 33, 1}, {105, 4, 44, 1}, {205, 3, 45, 0}, {207, 3, 20, 1}};
  int inView = 0;
  // Six satellites were sent in four sentences. A sum of 6 shows that none of them fell into the
  // slot of another.
  for (const auto& e : fix().satellites) inView += e.inView;
  EXPECT_EQ(inView, 6);
  for (const auto& e : expected) {
    const auto& s = fix().satellites[e.slot];
    EXPECT_EQ(s.inView, 1) << e.slot;
    EXPECT_EQ(s.prn, e.slot == 7 || e.slot == 207 ? 7 : 5) << e.slot;
    EXPECT_EQ(s.system, e.system) << e.slot;
    EXPECT_EQ(s.snr, e.snr) << e.slot;
    EXPECT_EQ(s.used, e.used) << e.slot;
  }
}

// A dual-band receiver lists each band in its own GSV sequence; the second
// band's satellites often have no SNR (and sometimes no angles).
TEST_F(Parser, ASecondSignalWithoutAnSnrKeepsTheFirstOnesValues) {
  Feed(Sentence("GPGSV,1,1,02,05,40,100,41,07,30,200,38,1"));
  // Empty fields leave the stored values alone: satellite 5 keeps its SNR of 41, and 7 keeps its
  // angles but takes the new 29. The closing 1 and 8 are signal numbers, not part of a satellite.
  Feed(Sentence("GPGSV,1,1,02,05,40,100,,07,,,29,8"));
  EXPECT_EQ(fix().satellites[5].snr, 41);
  EXPECT_EQ(fix().satellites[7].snr, 29);  // the second band's own value
  EXPECT_EQ(fix().satellites[7].elevation, 30);
  EXPECT_EQ(fix().satellites[7].azimuth, 200);
}

// BeiDou under the proprietary talker and GPS share a chunk without sharing
// slots.
TEST_F(Parser, ProprietaryBeidouSentencesKeepTheirOwnSlots) {
  Feed(Sentence("GPGSV,1,1,01,07,30,200,38"));
  Feed(Sentence("PQGSV,1,1,01,07,60,130,45"));
  // Without a system number at the end, the talker decides, so 07 marks slot 207 and GPS slot 7
  // stays unused.
  Feed(Sentence("PQGSA,A,3,07,,,,,,,,,,,,1.5,0.8,1.2"));
  EXPECT_EQ(fix().satellites[7].snr, 38);
  EXPECT_EQ(fix().satellites[7].system, NmeaSatelliteEntry::kGps);
  EXPECT_EQ(fix().satellites[7].used, 0);
  EXPECT_EQ(fix().satellites[207].snr, 45);
  EXPECT_EQ(fix().satellites[207].system, NmeaSatelliteEntry::kBeidou);
  EXPECT_EQ(fix().satellites[207].used, 1);
}

// Chunks are fed whole by the worker; the record must be the one a byte at a
// time gives, whatever the cuts, the '$' restarts and the lines that wrap.
TEST_F(Parser, AChunkFedWholeOrInPiecesGivesTheRecordOfFeedingByteByByte) {
  // Strings together the awkward cases: sentences cut off by a new '$', lines longer than the
  // buffer, stars without digits and lines at the buffer's edge. The two padded sentences are 1017
  // + 6 = 1023 and 1018 + 6 = 1024 bytes long, and the second, which names 9 satellites, must be
  // dropped. The text ends inside a sentence so that the parser's inner state has something to
  // compare.
  std::string text = "+ELCS: " + Sentence(kGga) + "+ELCS: $GPGSV,1,1,01,05" + "+ELCS: " +
                     Sentence("GPGSV,2,1,05,01,10,100,30,02,20,110,31,03,30,120,32,04,40,130,33") + "no end $" +
                     std::string(1500, 'x') + "\n" + Sentence("GPGSV,2,2,05,09,50,140,34") + "*" +
                     std::string(1020, 'y') + "\n" + "$GPRMC,1*\n" + std::string(1023, 'z') + "\n" +
                     Sentence("GNGSA,A,3,01,02,,,,,,,,,,,2.0,1.1,1.6,1") +
                     Sentence("GPRMC,111111,A,1000.000,N,02000.000,E,3.0,4.0,010225,,,A") +
                     // Lines of 1023 bytes fit the buffer, of 1024 wrap it.
                     Sentence(kGga + std::string(1017 - kGga.size(), '0')) +
                     Sentence("GPGGA,123519.25,4807.038,N,01131.000,E,1,09,0.9,545.4,M,46.9,M,," +
                              std::string(1018 - kGga.size(), '0')) +
                     "+ELCS: $GPGGA,12";
  auto bytewise = std::make_unique<NmeaSentenceParser>();
  bytewise->Reset();
  for (char c : text) bytewise->FeedByte(static_cast<std::uint8_t>(c));
  // Checks the yardstick first: two parsers that both decoded nothing would agree as well. The
  // count of 8 also proves that the 1024-byte line with its 9 was left out.
  ASSERT_EQ(bytewise->fix.satellitesListed, 5);
  ASSERT_EQ(bytewise->fix.year, 2025);
  ASSERT_EQ(bytewise->fix.satellitesUsed, 8);
  // The fixed seed repeats the same cuts on each run with the same library, so a failing round can
  // be found again.
  std::srand(7);
  for (int round = 0; round < 200; ++round) {
    SetUp();
    for (std::size_t at = 0; at < text.size();) {
      // Round 0 feeds everything in one call; later rounds take pieces of 1 to 90 bytes, and the
      // next line shortens the last piece to what is left.
      const std::size_t piece = round == 0 ? text.size() : 1 + static_cast<std::size_t>(std::rand() % 90);
      const std::size_t n = piece < text.size() - at ? piece : text.size() - at;
      p_->Feed(text.data() + at, n);
      at += n;
    }
    // Compares raw bytes, so padding inside the record would count too. The position, star and sum
    // checked after it decide how the next chunk continues, and a difference there wouldn't show
    // in the record yet.
    ASSERT_EQ(std::memcmp(&p_->fix, &bytewise->fix, sizeof p_->fix), 0) << "round " << round;
    ASSERT_EQ(p_->writePosition, bytewise->writePosition) << "round " << round;
    ASSERT_EQ(p_->starEnd, bytewise->starEnd);
    ASSERT_EQ(p_->lineSum, bytewise->lineSum);
  }
}

TEST_F(Parser, NumbersReadAsTheStandardConversionReadsThem) {
  const char* cases[] = {"0", "7", "4807.038", "01131.000", "0.9", ".5", "5.", "123456789012345",
                         "1.000000000001", "-12.5", " 3.25", "1e2", "12x4", ".", "+0.1"};
  for (const char* text : cases) {
    SetUp();
    const std::string body = std::string("GPGGA,") + text;
    Feed(Sentence(body));
    ASSERT_EQ(p_->fieldCount, 2) << text;
    // Exact equality is meant, not nearness. The texts include ones that strtod reads in part,
    // such as "12x4" as 12, or not at all, such as ".", which gives 0. They stay below the 16
    // characters from which the parser reads 0.
    EXPECT_EQ(p_->FieldToDouble(p_->fields[1].start, p_->fields[1].end), std::strtod(text, nullptr)) << text;
  }
}

TEST_F(Parser, GsvSequenceCountsGroupsAndResetsAtItsEnd) {
  // The group position moves on by four satellites per sentence, 4 and then 8, and returns to 0
  // when sentence 3 of 3 arrives. The number listed, 9, comes from the header and stays.
  Feed(Sentence("GPGSV,3,1,09,01,10,100,30,02,20,110,31,03,30,120,32,04,40,130,33"));
  EXPECT_EQ(fix().groupPosition, 4);
  Feed(Sentence("GPGSV,3,2,09,05,10,100,30,06,20,110,31,07,30,120,32,08,40,130,33"));
  EXPECT_EQ(fix().groupPosition, 8);
  Feed(Sentence("GPGSV,3,3,09,09,50,140,34"));
  EXPECT_EQ(fix().groupPosition, 0);
  EXPECT_EQ(fix().satellitesListed, 9);
  for (int slot = 1; slot <= 9; ++slot) EXPECT_EQ(fix().satellites[slot].inView, 1) << slot;
  EXPECT_EQ(fix().satellites[9].snr, 34);
  EXPECT_EQ(fix().satellites[10].inView, 0);
}

TEST_F(Parser, GsaMarksUsedSatellitesAndReadsDops) {
  // The closing 4 names BeiDou, so satellite 12 is marked in slot 200 + 12 = 212 and the GPS
  // satellite 12 stays untouched.
  Feed(Sentence("GNGSA,A,3,12,,,,,,,,,,,,1.8,0.9,1.5,4"));
  EXPECT_EQ(fix().satellites[212].used, 1);
  EXPECT_EQ(fix().satellites[12].used, 0);
  EXPECT_FLOAT_EQ(fix().pdop, 1.8f);
  EXPECT_FLOAT_EQ(fix().hdop, 0.9f);
  EXPECT_FLOAT_EQ(fix().vdop, 1.5f);

  // A later GGA's HDOP wins over the GSA's.
  Feed(Sentence(kGga));
  EXPECT_FLOAT_EQ(fix().hdop, 0.9f);
  Feed(Sentence("GPGSA,A,3,01,02,,,,,,,,,,,2.0,1.1,1.6"));
  EXPECT_FLOAT_EQ(fix().hdop, 1.1f);
  EXPECT_EQ(fix().satellites[1].used, 1);
  EXPECT_EQ(fix().satellites[2].used, 1);
}

TEST_F(Parser, OddNumbersAndLongLinesAreHandledWithoutHarm) {
  // 16 characters or more read 0; a non-digit count reads -1.
  Feed(Sentence("GPGGA,123519,4807.038,N,01131.000,E,1,x8,1234567890.123456,545.4,M,,M,,"));
  EXPECT_EQ(fix().satellitesUsed, -1);
  EXPECT_FLOAT_EQ(fix().hdop, 0.0f);

  // Absurd values do not overflow.
  SetUp();
  Feed(Sentence("GPGGA,999999999999999,4807.038,N,01131.000,E,1,99999999999,0.9,1,M,,M,,"));
  EXPECT_EQ(fix().satellitesUsed, -1);

  // A line longer than the buffer wraps, is dropped, and the next one decodes.
  SetUp();
  // At 3008 bytes this is several times the buffer's size. The sentence after it must decode as if
  // the long line had not been there.
  Feed("$GPGGA," + std::string(3000, '1') + "\n");
  Feed(Sentence(kGga));
  EXPECT_EQ(fix().satellitesUsed, 8);

  // More than 64 fields keep the count at 64; a GSV with a huge satellite
  // number is skipped but still counted.
  SetUp();
  // Eight fields plus 80 more make 88, beyond the 64 the parser keeps. Satellite number 400 gets
  // no slot, yet the listed count is still the 4 of the header.
  std::string many = "GPGSV,1,1,04,400,1,1,1";
  for (int i = 0; i < 80; ++i) many += ",1";
  Feed(Sentence(many));
  EXPECT_EQ(p_->fieldCount, 64);
  EXPECT_EQ(fix().satellitesListed, 4);
}

TEST_F(Parser, FieldSplittingRules) {
  // A comma closes a field, and text after the last comma makes one more. So "A,B," has 2 fields,
  // not 3, and "," has 1, while an empty field between commas counts, as in "A,,B".
  struct Case {
    const char* body;
    int fields;
  } cases[] = {{"A,B,", 2}, {"A,,B", 3}, {"A", 1}, {",", 1}, {",,", 2}};
  for (const auto& c : cases) {
    SetUp();
    Feed(Sentence(c.body));
    EXPECT_EQ(p_->fieldCount, c.fields) << c.body;
  }
}

}  // namespace
