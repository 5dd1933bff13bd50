// The information page's live items built from recorded epochs: the nine
// detail items, and one view and one signal item per satellite in view, in
// slot order and with each satellite's own system.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "gnss/GNSSInfor.h"
#include "gnss/NmeaSentenceParser.h"

namespace {

// Feeds recorded NMEA epochs through the real parser and compares the item strings built from its
// fix with the expected ones. The bodies hold just the text between "$" and "*"; the wrapper adds
// the module's prefix, an XOR checksum over the body and the line end, and the result goes to the
// parser one byte at a time. Both item builders then read the same finished fix, so a wrong item
// can come from parsing or from building. The epoch name is printed with a failure to tell which
// one broke.
std::string Sentence(const std::string& body) {
  unsigned char sum = 0;
  for (char c : body) sum ^= static_cast<unsigned char>(c);
  // Two hex digits and the terminator; the sum is one byte, so "%02X" cannot need more.
  char hex[3];
  std::snprintf(hex, sizeof hex, "%02X", sum);
  return "+ELCS: $" + body + "*" + hex + "\n";
}

std::vector<std::wstring> Items(const CStringArray& a) {
  std::vector<std::wstring> out;
  for (INT_PTR i = 0; i < a.GetSize(); ++i) out.push_back(a[i].str());
  return out;
}

struct Epoch {
  const char* name;
  std::vector<std::string> bodies;
  std::vector<std::wstring> details;
  // Number, elevation, azimuth, SNR. An empty SNR field shows as 0, so "05,17,308," becomes
  // "5,17,308,0".
  std::vector<std::wstring> view;
  std::vector<std::wstring> signal;
};

TEST(InfoPageItems, DetailAndSatelliteItemsOfRecordedEpochs) {
  const Epoch epochs[] = {
      {"GPS only",
       {"GPGGA,123519.25,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,",
        "GPRMC,123519.25,A,4807.038,N,01131.000,E,10.0,84.4,230324,003.1,W,A",
        "GPGSA,A,3,04,05,,,,,,,,,,,2.5,1.3,2.1", "GPGSV,1,1,02,04,40,083,46,05,17,308,"},
       {L"1,Longitude,11.516667", L"1,Latitude,48.117300", L"1,Altitude,545.40", L"1,PDOP,2.5", L"1,HDOP,1.3",
        L"1,VDOP,2.1", L"1,Speed(m/s),5.14", L"1,UTC Time,12:35:19.250", L"1,UTC Date,2024-03-23"},
       {L"4,40,83,46", L"5,17,308,0"},
       {L"GPS,4,46", L"GPS,5,0"}},
      {"several systems with the same numbers",
       {"GNGGA,000001,3352.500,S,15112.300,W,1,12,0.7,10.0,M,,M,,",
        "GPGSV,1,1,01,05,40,100,41", "GLGSV,1,1,01,05,20,110,33", "GAGSV,1,1,01,05,50,120,44",
        "GBGSV,1,1,01,05,60,130,45"},
       {L"1,Longitude,-151.205000", L"1,Latitude,-33.875000", L"1,Altitude,10.00", L"1,PDOP,0.0", L"1,HDOP,0.7",
        L"1,VDOP,0.0", L"1,Speed(m/s),0.00", L"1,UTC Time,00:00:01.000", L"1,UTC Date,0-00-00"},
       {L"5,40,100,41", L"5,20,110,33", L"5,50,120,44", L"5,60,130,45"},
       {L"GPS,5,41", L"GLN,5,33", L"GAL,5,44", L"BDS,5,45"}},
      {"a dual-band receiver: SBAS, BeiDou under its proprietary talker, a second band without SNRs",
       {"GPGGA,000002,,,,,0,00,99.99,,M,,M,,", "GPGSV,1,1,02,05,40,100,41,40,30,200,35,1",
        "GPGSV,1,1,02,05,40,100,,40,30,200,,8", "PQGSV,1,1,01,07,60,130,45,1"},
       {L"1,Longitude,0.000000", L"1,Latitude,0.000000", L"1,Altitude,0.00", L"1,PDOP,0.0", L"1,HDOP,0.0",
        L"1,VDOP,0.0", L"1,Speed(m/s),0.00", L"1,UTC Time,00:00:00.000", L"1,UTC Date,0-00-00"},
       {L"5,40,100,41", L"40,30,200,35", L"7,60,130,45"},
       {L"GPS,5,41", L"SBAS,40,35", L"BDS,7,45"}},
      {"no fix",
       {"GPGGA,000002,,,,,0,00,99.99,,M,,M,,", "GPRMC,000002,V,,,,,,,271226,,,N"},
       {L"1,Longitude,0.000000", L"1,Latitude,0.000000", L"1,Altitude,0.00", L"1,PDOP,0.0", L"1,HDOP,0.0",
        L"1,VDOP,0.0", L"1,Speed(m/s),0.00", L"1,UTC Time,00:00:00.000", L"1,UTC Date,0-00-00"},
       {},
       {}},
  };
  for (const Epoch& e : epochs) {
    // A new parser for each epoch keeps satellites and DOP values of the last one out of the next
    // one's items.
    auto parser = std::make_unique<NmeaSentenceParser>();
    parser->Reset();
    for (const std::string& body : e.bodies)
      for (char c : Sentence(body)) parser->FeedByte(static_cast<std::uint8_t>(c));
    CStringArray details, view, signal;
    GNSSInfor::BuildDetailItems(parser->fix, details);
    GNSSInfor::BuildSatelliteItems(parser->fix, view, signal);
    // In the first epoch 4807.038 is 48 + 7.038 / 60 = 48.117300 degrees, and 10.0 knots are 5.14
    // m/s. HDOP is 1.3 from GSA, not the 0.9 that GGA gave earlier.
    EXPECT_EQ(Items(details), e.details) << e.name;
    EXPECT_EQ(Items(view), e.view) << e.name;
    // In the dual-band epoch, satellite 5 keeps its 41 although a later sentence repeats it
    // without an SNR.
    EXPECT_EQ(Items(signal), e.signal) << e.name;
  }
}

}  // namespace
