// The tools that work on recorded NMEA files: the KML track (parsed back),
// the CEP report (distances known by hand) and the record folder helper.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/CreateMultiLevelDirectory.h"
#include "gnss/CepReport.h"
#include "gnss/KmlTrackExport.h"
#include "support/host_root.h"
#include "win32/host.h"

namespace {

// Builds one recorded line: the checksum is the XOR of the characters between '$' and '*', printed
// as two upper-case hex digits. The three-byte buffer holds those digits and the terminating NUL.
// Change the body before the call, not after it, unless the test wants a checksum that no longer
// fits.
std::string Sentence(const std::string& body) {
  unsigned char sum = 0;
  for (char c : body) sum ^= static_cast<unsigned char>(c);
  char hex[3];
  std::snprintf(hex, sizeof hex, "%02X", sum);
  return "$" + body + "*" + hex + "\r\n";
}

// Takes a Windows path and maps it into the host root. Binary mode keeps the "\r\n" line ends that
// the expected texts spell out. A file that can't be opened reads as an empty string, so a test
// that only searches for an absent text should check the status first.
std::string ReadAll(const std::wstring& windowsPath) {
  std::ifstream in(win32::host::ToNative(windowsPath), std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Keeps one recording and one fixed clock for the tests below. The host root is created anew for
// each test, so output files don't carry over from one test to the next, though repeated exports
// within a test share one output name.
class NmeaFiles : public ::testing::Test {
 protected:
  // Replaces the whole recording; the stream is a temporary, so the text is flushed and closed
  // before the exporter opens the file. The folder C/rec under the host root is what nmea_ names
  // as C:\rec.
  void Write(const std::string& text) {
    std::filesystem::create_directories(host_.path() / "C" / "rec");
    std::ofstream(host_.path() / "C" / "rec" / "track.txt", std::ios::binary) << text;
  }
  testing_support::ScopedHostRoot host_;
  const std::wstring nmea_ = L"C:\\rec\\track.txt";
  // SYSTEMTIME puts the day of the week before the day of the month: this is Tuesday 5 March 2024,
  // 07:08:09.010. The output names take their 20240305070809 from it.
  SYSTEMTIME now_{2024, 3, 2, 5, 7, 8, 9, 10};
};

// The coordinates of the one LineString, as (longitude, latitude) pairs.
std::vector<std::pair<double, double>> KmlCoordinates(const std::string& kml, int* lineStrings) {
  *lineStrings = 0;
  // Counts the opening tags over the whole text, while the coordinates below come from the first
  // block alone. The caller therefore has to check that the count is 1 before it trusts the
  // points.
  for (std::size_t at = kml.find("<ns0:LineString>"); at != std::string::npos;
       at = kml.find("<ns0:LineString>", at + 1))
    ++*lineStrings;
  std::vector<std::pair<double, double>> out;
  const std::size_t open = kml.find("<ns0:coordinates>");
  const std::size_t close = kml.find("</ns0:coordinates>");
  if (open == std::string::npos || close == std::string::npos) return out;
  // 17 is the length of "<ns0:coordinates>", so the cut starts right behind the tag and stops
  // before the closing one.
  std::istringstream body(kml.substr(open + 17, close - open - 17));
  std::string line;
  while (std::getline(body, line)) {
    // getline takes off the '\n' but leaves the '\r' of the line end. The text right after the
    // opening tag is just a line end, which becomes empty here and is passed over.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty()) continue;
    double lon = 0, lat = 0;
    char comma = 0;
    std::istringstream(line) >> lon >> comma >> lat;
    out.emplace_back(lon, lat);
  }
  return out;
}

// Nine lines go in and four points come out. Degrees and minutes are joined in one number:
// 4807.038 is 48 + 7.038/60 = 48.1173, and 01131.000 is 11 + 31/60 = 11.516667. South and west
// turn the sign, so 3352.500,S gives -33.875 and 07400.600,W gives -74.01.
TEST_F(NmeaFiles, KmlTrackHasOneLineStringOfLongitudeLatitudeWithTheHemisphereSigns) {
  Write(Sentence("GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,") +
        Sentence("GPRMC,123519,A,4807.038,N,01131.000,E,0.0,0.0,010124,,,A") +
        Sentence("GLGGA,123519,1000.000,N,01000.000,E,1,08,0.9,545.4,M,46.9,M,,") +  // other talker
        "$gpgga,123519,1000.000,N,01000.000,E,1,08,0.9,545.4,M,46.9,M,,*00\r\n" +    // lower-case tag
        Sentence("GNGGA,123520,,,,,0,00,99.9,,M,,M,,") +                               // no position
        Sentence("GNGGA,123521,0000.0000,N,00000.0000,E,1,04,1.0,0,M,,M,,") +          // 0,0
        Sentence("GNGGA,123522,3352.500,S,15112.300,E,1,08,0.9,10,M,,M,,") +
        Sentence("BDGGA,123523,4030.000,N,07400.600,W,1,08,0.9,10,M,,M,,") +
        Sentence("PQGGA,123524,2230.000,S,04310.000,W,1,08,0.9,10,M,,M,,"));
  const KmlTrackExportResult r = ExportKmlTrack(nmea_, now_);
  ASSERT_EQ(r.status, KmlTrackExportResult::kDone);
  EXPECT_EQ(r.outputPath, L"C:\\rec\\KML_20240305070809.kml");
  const std::string kml = ReadAll(r.outputPath);
  // rfind with start position 0 can match at the very beginning only, which makes it a test for a
  // prefix.
  EXPECT_EQ(kml.rfind("<?xml version='1.0' encoding='utf-8'?>\r\n", 0), 0u);
  EXPECT_NE(kml.find("11.516667,48.117300\r\n"), std::string::npos);
  const std::string footer = "</ns0:coordinates></ns0:LineString></ns0:Placemark></ns0:Document>\r\n</ns0:kml>\r\n";
  ASSERT_GE(kml.size(), footer.size());
  EXPECT_EQ(kml.substr(kml.size() - footer.size()), footer);
  int lineStrings = 0;
  const auto points = KmlCoordinates(kml, &lineStrings);
  EXPECT_EQ(lineStrings, 1);
  // Longitude comes first, as KML wants it, the reverse of the NMEA order. The points stand in the
  // order of the recording: the GP, GN, BD and PQ lines that carry a position.
  const std::pair<double, double> expected[] = {
      {11.516667, 48.1173}, {151.205, -33.875}, {-74.01, 40.5}, {-43.166667, -22.5}};
  ASSERT_EQ(points.size(), std::size(expected));
  EXPECT_EQ(r.points, 4);
  for (std::size_t i = 0; i < points.size(); ++i) {
    EXPECT_NEAR(points[i].first, expected[i].first, 1e-6) << i;
    EXPECT_NEAR(points[i].second, expected[i].second, 1e-6) << i;
  }
}

// A recording without a usable position still counts as done and leaves a well-formed file with an
// empty coordinates block. kNoInput is kept for a recording that isn't there or an empty path.
TEST_F(NmeaFiles, KmlOfAFileWithoutPositionsIsAWholeEmptyTrackAndAMissingFileWritesNothing) {
  Write(Sentence("GNGGA,123520,,,,,0,00,99.9,,M,,M,,"));
  const KmlTrackExportResult r = ExportKmlTrack(nmea_, now_);
  ASSERT_EQ(r.status, KmlTrackExportResult::kDone);
  EXPECT_EQ(r.points, 0);
  const std::string kml = ReadAll(r.outputPath);
  EXPECT_NE(kml.find("<ns0:coordinates>\r\n</ns0:coordinates>"), std::string::npos) << kml;

  EXPECT_EQ(ExportKmlTrack(L"C:\\rec\\missing.txt", now_).status, KmlTrackExportResult::kNoInput);
  EXPECT_EQ(ExportKmlTrack(L"", now_).status, KmlTrackExportResult::kNoInput);
}

// Which lines of a recording count. Each case is one line between two good
// fixes, so that a line that stopped the reading would also lose the second.
TEST_F(NmeaFiles, OnlyWholeGgaLinesWithARightChecksumAndAFixCountAndTheRestIsToldApart) {
  const std::string good = Sentence("GPGGA,1,0100.000,N,00100.000,E,1,08,0.9,1,M,,M,,");
  const std::string west = Sentence("GPGGA,1,0100.000,N,00100.000,W,1,08,0.9,1,M,,M,,");
  std::string cutWest = west;
  cutWest.erase(cutWest.find(",W,") + 1, 1);  // the "W" lost in transit: the checksum no longer fits
  // The length leaves out the line end: '$', '*' and two digits add 4 to the body, so padded(255)
  // has a body of 251 characters. The length must be at least 52, since the unpadded body has 48
  // characters and the unsigned subtraction would wrap below that.
  const auto padded = [](std::size_t length) {  // a good GGA of exactly `length` characters
    std::string body = "GPGGA,1,0200.000,N,00200.000,E,1,08,0.9,1,M,,M,,";
    body += std::string(length - body.size() - 4, '0');
    return Sentence(body);
  };
  // The two good lines around the case give 2 points by themselves, so 3 means that the case line
  // counted too. The 255 and 256 character cases mark the limit from both sides, and the one
  // ending in a bare LF shows that the line end isn't part of the length. The NUL is appended as a
  // char because a plain literal would end at it.
  struct Case {
    const char* name;
    std::string line;
    int points, skipped, badChecksums, noFix;
  } cases[] = {
      {"good", good, 3, 0, 0, 0},
      {"cut", cutWest, 2, 0, 1, 0},
      {"no checksum", "$GPGGA,1,0100.000,N,00100.000,W,1,08,0.9,1,M,,M,,\r\n", 2, 0, 1, 0},
      {"one digit", west.substr(0, west.size() - 3) + "\r\n", 2, 0, 1, 0},
      {"wrong first digit", [&] {
         // The line ends in two digits, '\r' and '\n', so the fourth character from the end is the
         // first checksum digit. Swapping it leaves the second digit right, which catches a check
         // that compares just one of them.
         std::string l = west;
         char& digit = l[l.size() - 4];
         digit = digit == '0' ? '1' : '0';
         return l;
       }(), 2, 0, 1, 0},
      {"lower case", "$GPGGA,1,0100.000,N,00100.000,E,1,08,0.9,1,M,,M,,*6f\r\n", 2, 0, 1, 0},
      {"quality 0", Sentence("GPGGA,1,0100.000,N,00000.000,E,0,00,99,1,M,,M,,"), 2, 0, 0, 1},
      {"quality empty", Sentence("GPGGA,1,0100.000,N,00000.000,E,,00,99,1,M,,M,,"), 2, 0, 0, 1},
      {"300 characters", "$GPGGA," + std::string(293, '1') + "\r\n", 2, 1, 0, 0},
      {"a NUL byte", std::string("$GPGGA,1,01") + '\0' + "00.000,N,00100.000,E,1,08,0.9,1,M,,M,,*00\r\n", 2, 1, 0, 0},
      {"255 characters", padded(255), 3, 0, 0, 0},
      {"256 characters", padded(256), 2, 1, 0, 0},
      {"256 characters, LF", padded(256).substr(0, 256) + "\n", 2, 1, 0, 0},
      {"other sentence", Sentence("GPRMC,1,A,0100.000,N,00100.000,E,0,0,010124,,,A"), 2, 0, 0, 0},
  };
  for (const Case& c : cases) {
    // The line under test stands in the middle, and Write replaces the recording of the case
    // before. All cases write to the same output name because now_ doesn't move.
    Write(good + c.line + good);
    const KmlTrackExportResult r = ExportKmlTrack(nmea_, now_);
    ASSERT_EQ(r.status, KmlTrackExportResult::kDone) << c.name;
    EXPECT_EQ(r.points, c.points) << c.name;
    EXPECT_EQ(r.counts.skippedLines, c.skipped) << c.name;
    EXPECT_EQ(r.counts.badChecksums, c.badChecksums) << c.name;
    EXPECT_EQ(r.counts.noFix, c.noFix) << c.name;
    EXPECT_EQ(ReadAll(r.outputPath).find("-1.016667"), std::string::npos) << c.name << ": placed in the west";
  }
  // The last line needs no line end.
  Write(good + good.substr(0, good.size() - 2));
  // Dropping the last two characters removes the "\r\n", so the second fix ends with the file
  // itself.
  EXPECT_EQ(ExportKmlTrack(nmea_, now_).points, 2);
}

TEST_F(NmeaFiles, TheCepReportLeavesOutWhatTheTrackLeavesOutAndSaysWhat) {
  // A no-fix line at longitude 0 once made CEP90 thousands of kilometres.
  std::string text;
  // Nine fixes at the reference point, then one line for each reason to leave a line out: quality
  // 0, 407 characters, and a character changed after the checksum was computed. The counts below
  // must tell the three apart.
  for (int i = 0; i < 9; ++i) text += Sentence("GNGGA,1,4807.038,N,01131.000,E,1,8,1,1,M,,M,,");
  text += Sentence("GNGGA,1,4807.038,N,00000.000,E,0,0,99,1,M,,M,,");
  text += "$GNGGA," + std::string(400, '7') + "\r\n";
  text += Sentence("GNGGA,1,4807.038,N,01131.000,W,1,8,1,1,M,,M,,").replace(31, 1, "E");
  Write(text);
  const CepReportResult r = WriteCepReport(nmea_, 48.1173, 11.516667, now_);
  ASSERT_EQ(r.status, CepReportResult::kDone);
  EXPECT_EQ(r.summary.fixes, 9);
  EXPECT_LT(r.summary.cep90, 1.0);
  EXPECT_EQ(r.counts.skippedLines, 1);
  EXPECT_EQ(r.counts.badChecksums, 1);
  EXPECT_EQ(r.counts.noFix, 1);
  // A reason with a count of zero gets no line in the text, so counts that are all zero describe
  // as an empty string.
  EXPECT_EQ(DescribeGgaReadCounts(r.counts),
            L"1 line skipped (over 255 characters or holding a NUL byte)\n"
            L"1 line of GGA left out (checksum missing or wrong)\n"
            L"1 line of GGA without a fix left out");
  EXPECT_EQ(DescribeGgaReadCounts(GgaReadCounts{}), L"");
}

// The NMEA file is chosen by the user and the outputs lie beside it: neither
// may block the program or write somewhere else.
TEST_F(NmeaFiles, AFifoIsNoRecordingAndAnOutputNameThatIsALinkIsNotFollowed) {
  // Write makes this folder in the other tests, but mkfifo comes before it here and needs the
  // folder to exist.
  std::filesystem::create_directories(host_.path() / "C" / "rec");
  const std::filesystem::path fifo = host_.path() / "C" / "rec" / "fifo.txt";
  // Opening a FIFO for reading normally waits until a writer appears. Nobody writes to this one,
  // so a reader that opened it that way would hang the test rather than fail it.
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  EXPECT_EQ(ExportKmlTrack(L"C:\\rec\\fifo.txt", now_).status, KmlTrackExportResult::kNoInput);
  EXPECT_EQ(WriteCepReport(L"C:\\rec\\fifo.txt", 1, 1, now_).status, CepReportResult::kNoInput);

  Write(Sentence("GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,"));
  const std::filesystem::path outside = host_.path() / "outside.txt";
  std::ofstream(outside) << "keep";
  // The link lies exactly where the export will write, which the fixed clock makes possible. Had
  // the export followed it, "keep" in the file outside would be overwritten; the last check of the
  // test reads that file.
  std::filesystem::create_symlink(outside, host_.path() / "C" / "rec" / "KML_20240305070809.kml");
  EXPECT_EQ(ExportKmlTrack(nmea_, now_).status, KmlTrackExportResult::kOutputFailed);
  std::filesystem::create_symlink(outside, host_.path() / "C" / "rec" / "CEP_20240305070809.txt");
  EXPECT_EQ(WriteCepReport(nmea_, 1, 1, now_).status, CepReportResult::kOutputFailed);
  EXPECT_EQ(ReadAll(win32::host::ToWindows(outside)), "keep");
}

TEST_F(NmeaFiles, CepReportListsEveryFixAndTakesTheSortedDistances) {
  Write(Sentence("GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,"));
  // The fix lies about 1926 m north and 1239 m east of the reference, which together give the 2290
  // m or so in the report. With one value in the list, all three figures fall on it.
  CepReportResult r = WriteCepReport(nmea_, 48.1, 11.5, now_);
  ASSERT_EQ(r.status, CepReportResult::kDone);
  EXPECT_EQ(r.outputPath, L"C:\\rec\\CEP_20240305070809.txt");
  // A single fix reports its own distance rather than zeros.
  EXPECT_EQ(ReadAll(r.outputPath),
            "48.100000,11.500000,48.117300,11.516667------CEP:Distance=2289.88\r\n"
            "CEP Summary:\r\nCEP50: Distance=2289.88\r\nCEP90: Distance=2289.88\r\nCEP95: Distance=2289.88\r\n");

  // Ten fixes along the equator east of a reference at 0,0 (itself a valid
  // reference): 0.001 degrees of longitude is 111.32 m there, so fix k lies
  // k x 111.32 m away; one fix in the west, one with no position.
  std::string text;
  // These are minutes, so 00000.0600 is 0.001 degrees and 00000.3600 is 0.006. They are given out
  // of order on purpose: unsorted, the fifth value would be 7 thousandths instead of 4.
  const char* lons[] = {"00000.3600", "00000.0600", "00000.5400", "00000.1200", "00000.4200",
                        "00000.1800", "00000.4800", "00000.2400", "00000.3000", "00000.0600"};
  for (const char* lon : lons) text += Sentence(std::string("GNGGA,1,0000.0000,N,") + lon + ",E,1,8,1,1,M,,M,,");
  text += Sentence("GNGGA,1,0000.0000,N,00000.0000,E,1,8,1,1,M,,M,,");
  Write(text);
  r = WriteCepReport(nmea_, 0.0, 0.0, now_);
  ASSERT_EQ(r.status, CepReportResult::kDone);
  EXPECT_EQ(r.summary.fixes, 10);
  // Sorted: 1, 1, 2, 3, 4, 5, 6, 7, 8, 9 thousandths; positions 5, 9, 9.
  EXPECT_NEAR(r.summary.cep50, 4 * 111.32, 0.02);
  EXPECT_NEAR(r.summary.cep90, 8 * 111.32, 0.02);
  EXPECT_NEAR(r.summary.cep95, 8 * 111.32, 0.02);
  const std::string report = ReadAll(r.outputPath);
  // A line of the report holds the reference's latitude and longitude, then those of the fix. This
  // one belongs to the first longitude of the list, 0.006 degrees.
  EXPECT_NE(report.find("0.000000,0.000000,0.000000,0.006000------CEP:Distance="), std::string::npos);

  // 0.6 minutes west is -0.01 degrees and the reference lies at +0.01, so they are 0.02 degrees or
  // about 2226 m apart. If the W were ignored, the distance would be 0. The latitude is 0, but the
  // longitude isn't, so the line still counts as a position.
  Write(Sentence("GNGGA,1,0000.0000,S,00000.6000,W,1,8,1,1,M,,M,,"));
  r = WriteCepReport(nmea_, 0.0, 0.01, now_);
  EXPECT_NEAR(r.summary.cep50, 2 * 1113.19, 0.05);  // the west of the meridian counts as west
}

// A readable recording without fixes is a finished report that says "no fix" in place of the three
// figures; a missing recording is a different status.
TEST_F(NmeaFiles, CepWithoutFixesSaysSo) {
  Write(Sentence("GNGGA,123520,,,,,0,00,99.9,,M,,M,,"));
  const CepReportResult r = WriteCepReport(nmea_, 48.1, 11.5, now_);
  ASSERT_EQ(r.status, CepReportResult::kDone);
  EXPECT_EQ(ReadAll(r.outputPath), "CEP Summary:\r\nno fix\r\n");
  EXPECT_EQ(WriteCepReport(L"C:\\rec\\missing.txt", 1, 1, now_).status, CepReportResult::kNoInput);
}

// The positions count from 1 and equal n times the share, rounded down but at least 1: for n = 3,
// 2.7 gives position 2, and for n = 1, 0.5 gives 1. As the list holds 1 to n, the value found is
// also its position.
TEST(CepSummary, PositionsFollowTheShareOfTheSortedList) {
  struct Case {
    int n;
    int p50, p90, p95;
  } cases[] = {{1, 1, 1, 1}, {2, 1, 1, 1}, {3, 1, 2, 2}, {10, 5, 9, 9}, {20, 10, 18, 19}, {100, 50, 90, 95}};
  for (const auto& c : cases) {
    std::vector<double> d;
    for (int i = c.n; i >= 1; --i) d.push_back(i);  // given in reverse: the summary sorts
    const CepSummary s = SummarizeCep(d);
    EXPECT_EQ(s.fixes, c.n);
    EXPECT_EQ(s.cep50, c.p50) << c.n;
    EXPECT_EQ(s.cep90, c.p90) << c.n;
    EXPECT_EQ(s.cep95, c.p95) << c.n;
  }
}

TEST(RecordFolder, CreateMultiLevelDirectoryMakesEveryPartAndFailsBelowAFile) {
  testing_support::ScopedHostRoot host;
  // The trailing backslash is accepted, and the second call below shows that a folder that already
  // exists counts as success.
  EXPECT_EQ(CreateMultiLevelDirectory("C:\\a\\b\\"), 1);
  EXPECT_TRUE(std::filesystem::is_directory(host.path() / "C" / "a" / "b"));
  EXPECT_EQ(CreateMultiLevelDirectory("C:\\a\\b"), 1);
  // A plain file in the place of a parent folder can't hold a subfolder, so the call must report 0
  // and leave nothing behind.
  std::ofstream(host.path() / "C" / "file") << "x";
  EXPECT_EQ(CreateMultiLevelDirectory("C:\\file\\sub"), 0);
  EXPECT_FALSE(std::filesystem::exists(host.path() / "C" / "file" / "sub"));
}

}  // namespace
