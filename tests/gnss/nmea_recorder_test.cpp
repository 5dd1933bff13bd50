// The two record files of the information page: their names and what each
// chunk adds to them.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>

#include "gnss/NmeaRecorder.h"
#include "gnss/NmeaSentenceParser.h"
#include "support/host_root.h"
#include "win32/host.h"

namespace {

std::string Line(const std::string& body) {
  unsigned char sum = 0;
  for (char c : body) sum ^= static_cast<unsigned char>(c);
  char hex[3];
  std::snprintf(hex, sizeof hex, "%02X", sum);
  return "+ELCS: $" + body + "*" + hex + "\n";
}

std::string ReadAll(const std::string& windowsPath) {
  std::ifstream in(win32::host::ToNative(windowsPath), std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

std::unique_ptr<NmeaSentenceParser> Parse(const std::string& chunk) {
  auto p = std::make_unique<NmeaSentenceParser>();
  p->Reset();
  for (char c : chunk) p->FeedByte(static_cast<std::uint8_t>(c));
  return p;
}

const SYSTEMTIME kStart{2024, 3, 2, 5, 7, 8, 9, 10};
// A program folder whose own name holds "GGA": only the file names change.
const std::string kProgram = "C:\\Tools\\GGAView\\";

TEST(NmeaRecorder, FileNamesCarryTheStartTimeAndOnlyTheFileNameBecomesAll) {
  testing_support::ScopedHostRoot host;
  NmeaRecorder r;
  EXPECT_FALSE(r.IsRecording());
  const std::string gga = r.Start(kProgram, kStart);
  EXPECT_EQ(gga, "C:\\Tools\\GGAView\\NMEA_Data_Record\\NMEA_DATA_GGA_20240305070809010.txt");
  EXPECT_EQ(NmeaRecorder::AllFilePath(gga), "C:\\Tools\\GGAView\\NMEA_Data_Record\\NMEA_DATA_ALL_20240305070809010.txt");
  EXPECT_TRUE(r.IsRecording());
  EXPECT_TRUE(std::filesystem::is_directory(host.path() / "C" / "Tools" / "GGAView" / "NMEA_Data_Record"));
  // No file before the first chunk.
  EXPECT_FALSE(std::filesystem::exists(win32::host::ToNative(gga)));
}

TEST(NmeaRecorder, EachChunkAppendsItsGgaSentencesAndEverySentenceWithTheAverage) {
  testing_support::ScopedHostRoot host;
  NmeaRecorder r;
  const std::string gga = r.Start(kProgram, kStart);
  const std::string gga1 = Line("GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,");
  const std::string gga2 = Line("BDGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,");
  const std::string rmc = Line("GNRMC,123519,A,4807.038,N,01131.000,E,0.0,0.0,010124,,,A");
  const std::string gsv = Line("GPGSV,1,1,03,05,40,100,41,07,30,200,38,09,10,300,");
  const std::string gsa = Line("GNGSA,A,3,05,07,,,,,,,,,,,1.5,0.8,1.2,1");
  const std::string vtg = Line("GPVTG,0.0,T,,M,0.0,N,0.0,K,A");
  const std::string cut = "+ELCS: $GPGGA,123520,4807.038,N";  // no line end yet
  const std::string chunk = gga1 + rmc + gsv + gga2 + gsa + vtg + cut;
  r.RecordChunk(chunk, Parse(chunk)->fix);

  auto body = [](const std::string& line) { return line.substr(7) + "\r\n"; };  // from its '$'
  EXPECT_EQ(ReadAll(gga), body(gga1) + body(gga2));
  // Three satellites in view, one without SNR: (41 + 38 + 0) / 3.
  const std::string all = body(gga1) + body(rmc) + body(gsv) + body(gga2) + body(gsa) + body(vtg) +
                          "\r\n\r\nOK\r\n\r\n\r\n\r\nAvg CN/0: 26.33\r\n\r\n";
  EXPECT_EQ(ReadAll(NmeaRecorder::AllFilePath(gga)), all);

  // A second chunk extends both files; one without satellites averages NULL,
  // and an "MTK" sentence ends what is taken of the chunk.
  const std::string second = gga1 + Line("PMTK010,002") + rmc;
  r.RecordChunk(second, Parse(second)->fix);
  EXPECT_EQ(ReadAll(gga), body(gga1) + body(gga2) + body(gga1));
  EXPECT_EQ(ReadAll(NmeaRecorder::AllFilePath(gga)),
            all + body(gga1) + "\r\n\r\nOK\r\n\r\n\r\n\r\nAvg CN/0: NULL\r\n\r\n");
}

// What a receiver sends is not always whole or text: a cut line or a wrong
// checksum is left out of both files, and the bytes of a sentence with a
// right checksum are kept as they came, also those over 0x7F.
TEST(NmeaRecorder, OnlySentencesWithARightChecksumAreRecordedAndAsReceived) {
  testing_support::ScopedHostRoot host;
  NmeaRecorder r;
  const std::string gga = r.Start(kProgram, kStart);
  const std::string good = Line("GPGGA,123519,4807.038,N,01131.000,W,1,08,0.9,545.4,M,46.9,M,,");
  std::string cut = good;
  cut.erase(cut.find(",W,") + 1, 1);
  std::string wrong = Line("GPRMC,123519,A,4807.038,N,01131.000,E,0.0,0.0,010124,,,A");
  wrong[wrong.size() - 2] = wrong[wrong.size() - 2] == '0' ? '1' : '0';
  const std::string bytes = Line(std::string("PXYZ,\x80\xA9\xC3\x28\xFF,") + "\xEF\xBF\xBD");
  const std::string noSum = "+ELCS: $GPGGA,1,2,3\n";
  const std::string chunk = good + cut + wrong + bytes + noSum;
  r.RecordChunk(chunk, Parse(chunk)->fix);
  auto body = [](const std::string& line) { return line.substr(7) + "\r\n"; };
  EXPECT_EQ(ReadAll(gga), body(good));
  EXPECT_EQ(ReadAll(NmeaRecorder::AllFilePath(gga)),
            body(good) + body(bytes) + "\r\n\r\nOK\r\n\r\n\r\n\r\nAvg CN/0: NULL\r\n\r\n");
}

TEST(NmeaRecorder, StopEndsTheAppendsAndAnotherStartBeginsNewFiles) {
  testing_support::ScopedHostRoot host;
  NmeaRecorder r;
  const std::string first = r.Start(kProgram, kStart);
  const std::string chunk = Line("GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,");
  const auto parsed = Parse(chunk);
  r.RecordChunk(chunk, parsed->fix);
  r.Stop();
  EXPECT_FALSE(r.IsRecording());
  r.RecordChunk(chunk, parsed->fix);
  EXPECT_EQ(ReadAll(first), chunk.substr(7) + "\r\n");
  EXPECT_EQ(r.GgaFilePath(), first);  // the last path stays shown

  SYSTEMTIME later = kStart;
  later.wSecond = 30;
  const std::string second = r.Start(kProgram, later);
  EXPECT_NE(second, first);
  // The worker appends while the UI thread stops and starts again.
  std::thread worker([&] {
    for (int i = 0; i < 50; ++i) r.RecordChunk(chunk, parsed->fix);
  });
  for (int i = 0; i < 50; ++i) {
    r.Stop();
    r.Start(kProgram, later);
  }
  worker.join();
  r.RecordChunk(chunk, parsed->fix);
  EXPECT_TRUE(r.IsRecording());
  EXPECT_TRUE(std::filesystem::exists(win32::host::ToNative(second)));
}

}  // namespace
