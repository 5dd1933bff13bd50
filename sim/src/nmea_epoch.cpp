/*
 * Builds the NMEA sentences of one receiver epoch around a fixed position and a fixed table of
 * satellites. The constructor fills the table and seeds the generator; Build then formats time,
 * position, satellites used and satellites in view, and passes each body to NmeaSentence for its
 * frame and checksum. Position, altitude, speed and signal strengths draw their jitter from the
 * one shared generator, so equal seeds give equal text only when the same calls follow in the same
 * order.
 */
#include "sim/nmea_epoch.h"

#include <cmath>
#include <cstdio>
#include <numbers>

#include "sim/nmea_sentence.h"

namespace sim {

namespace {

constexpr double kLatitude = 48.137154;   // degrees north
constexpr double kLongitude = 11.576124;  // degrees east
constexpr double kAltitude = 519.4;       // metres above mean sea level
constexpr double kGeoidSeparation = 47.6;
constexpr double kPdop = 1.21, kHdop = 0.72, kVdop = 0.97;

// Text beyond 255 characters is cut. The arguments go through C varargs, so strings must come as
// c_str().
std::string Format(const char* fmt, auto... args) {
  char buf[256];
  std::snprintf(buf, sizeof buf, fmt, args...);
  return buf;
}

// ddmm.mmmmmm (latitude) or dddmm.mmmmmm (longitude) and its hemisphere.
std::string Coordinate(double degrees, bool latitude) {
  const double a = std::fabs(degrees);
  const int whole = static_cast<int>(a);
  // 48.137154 gives whole 48 and minutes 8.22924, printed as "4808.229240,N"; the width of 9 keeps
  // the leading zero of the minutes.
  const double minutes = (a - whole) * 60.0;
  const char hemisphere = latitude ? (degrees < 0 ? 'S' : 'N') : (degrees < 0 ? 'W' : 'E');
  return Format(latitude ? "%02d%09.6f,%c" : "%03d%09.6f,%c", whole, minutes, hemisphere);
}

}  // namespace

// Seed 0 is replaced by 1, so both give the same sequence.
NmeaEpochBuilder::NmeaEpochBuilder(std::uint32_t seed) : random_(seed ? seed : 1) {
  constellations_ = {
      {"GP", 1,
       {{2, 63, 45, 44, true},
        {5, 22, 301, 36, true},
        {7, 48, 112, 43, true},
        {9, 15, 187, 31, false},
        {13, 71, 260, 46, true},
        {15, 34, 74, 40, true},
        {18, 9, 330, 27, false},
        {20, 57, 205, 45, true},
        {24, 28, 151, 38, true},
        {30, 41, 28, 42, true}}},
      {"GL", 2,
       {{65, 52, 98, 41, true},
        {66, 18, 140, 33, false},
        {72, 39, 244, 39, true},
        {73, 66, 310, 44, true},
        {80, 24, 15, 35, true},
        {81, 11, 62, 29, false}}},
      {"BD", 4,
       {{6, 44, 121, 40, true},
        {11, 59, 200, 43, true},
        {14, 26, 287, 36, true},
        {23, 13, 348, 30, false},
        {28, 70, 33, 45, true}}},
  };
}

// The table marks 8, 4 and 4 satellites as used, so the GGA sentence reports 16.
int NmeaEpochBuilder::satellitesUsed() const {
  int n = 0;
  for (const auto& c : constellations_)
    for (const auto& s : c.satellites) n += s.used ? 1 : 0;
  return n;
}

double NmeaEpochBuilder::Jitter(double amplitude) {
  std::uniform_real_distribution<double> d(-amplitude, amplitude);
  return d(random_);
}

// The order is GGA, RMC, one GSA per constellation, then the GSV groups. metresEast shifts the
// longitude only: 10 m is about 0.000135 degrees here.
std::vector<std::string> NmeaEpochBuilder::Build(std::time_t utcSecond, bool fix, double metresEast) {
  std::tm t{};
  gmtime_r(&utcSecond, &t);
  const std::string time = Format("%02d%02d%02d.000", t.tm_hour, t.tm_min, t.tm_sec);
  // tm_mon counts from 0 and tm_year from 1900, so 2025 is held as 125 and printed as 25.
  const std::string date = Format("%02d%02d%02d", t.tm_mday, t.tm_mon + 1, t.tm_year % 100);

  // About 0.3 m of jitter: 1e-6 degree of latitude is 0.11 m.
  const double lat = kLatitude + Jitter(3e-6);
  // A metre east is 1 / (111320 cos(latitude)) degrees of longitude.
  const double lon = kLongitude + Jitter(4e-6) + metresEast / (111320.0 * std::cos(kLatitude * std::numbers::pi / 180.0));
  const double alt = kAltitude + Jitter(0.4);
  const std::string position = Coordinate(lat, true) + "," + Coordinate(lon, false);

  std::vector<std::string> out;
  // Without a fix the position fields stay empty but keep their commas, so later fields hold their
  // places. The GSV sentences below still go out.
  if (!fix) {
    out.push_back(NmeaSentence(Format("GPGGA,%s,,,,,0,00,99.99,,M,,M,,", time.c_str())));
    out.push_back(NmeaSentence(Format("GPRMC,%s,V,,,,,,,%s,,,N", time.c_str(), date.c_str())));
    for (const auto& c : constellations_)
      out.push_back(NmeaSentence(Format("GNGSA,A,1,,,,,,,,,,,,,99.99,99.99,99.99,%d", c.systemId)));
  }
  if (fix) out.push_back(NmeaSentence(Format("GPGGA,%s,%s,1,%02d,%.2f,%.1f,M,%.1f,M,,", time.c_str(), position.c_str(),
                                    satellitesUsed(), kHdop, alt, kGeoidSeparation)));
  if (fix) out.push_back(NmeaSentence(Format("GPRMC,%s,A,%s,%.3f,%.2f,%s,,,A", time.c_str(), position.c_str(),
                                    std::fabs(Jitter(0.05)), 0.0, date.c_str())));

  for (const auto& c : constellations_) {
    if (!fix) break;
    std::string body = "GNGSA,A,3";
    int listed = 0;
    for (const auto& s : c.satellites) {
      if (s.used && listed < 12) {
        body += Format(",%02d", s.prn);
        ++listed;
      }
    }
    // GSA has twelve satellite slots before the DOP values; eight listed satellites leave four
    // empty fields.
    for (; listed < 12; ++listed) body += ",";
    body += Format(",%.2f,%.2f,%.2f,%d", kPdop, kHdop, kVdop, c.systemId);
    out.push_back(NmeaSentence(body));
  }

  for (const auto& c : constellations_) {
    const int inView = static_cast<int>(c.satellites.size());
    // Rounds up at four satellites a message: 10 in view take 3 messages, of 4, 4 and 2.
    const int messages = (inView + 3) / 4;
    for (int m = 0; m < messages; ++m) {
      std::string body = Format("%sGSV,%d,%d,%02d", c.gsvTalker, messages, m + 1, inView);
      for (int i = m * 4; i < inView && i < m * 4 + 4; ++i) {
        const auto& s = c.satellites[static_cast<std::size_t>(i)];
        // The rounded jitter stays within 2, so the table's 27 to 46 keeps its two digits.
        const int snr = s.snr + static_cast<int>(std::lround(Jitter(1.5)));
        body += Format(",%02d,%02d,%03d,%02d", s.prn, s.elevation, s.azimuth, snr);
      }
      out.push_back(NmeaSentence(body));
    }
  }
  return out;
}

}  // namespace sim
