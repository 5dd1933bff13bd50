// One second of the GNSS receiver's output: GGA, RMC, one GSA per
// constellation (NMEA 4.10 form, with the system identifier) and the GSV
// sequences of GPS, GLONASS and BeiDou. The position is fixed with a jitter of
// well under a metre; signal levels wander by a dB or two.
#pragma once

#include <cstdint>
#include <ctime>
#include <random>
#include <string>
#include <vector>

namespace sim {

struct SatelliteInView {
  int prn;
  int elevation;  // degrees
  int azimuth;    // degrees
  int snr;        // dB-Hz
  bool used;      // part of the fix
};

struct Constellation {
  const char* gsvTalker;  // "GP", "GL", "BD"
  int systemId;           // GSA system identifier: 1 GPS, 2 GLONASS, 4 BeiDou
  std::vector<SatelliteInView> satellites;
};

class NmeaEpochBuilder {
 public:
  explicit NmeaEpochBuilder(std::uint32_t seed);

  // The sentences of the epoch at the given UTC second, each framed with its
  // checksum and without a line end.
  std::vector<std::string> Build(std::time_t utcSecond) { return Build(utcSecond, true, 0.0); }
  // The same with the fix model's view: without a fix, GGA and RMC carry no
  // position and GSA no satellites; with one, the position lies
  // `metresEast` east of the base point.
  std::vector<std::string> Build(std::time_t utcSecond, bool fix, double metresEast);

  int satellitesUsed() const;

 private:
  double Jitter(double amplitude);

  std::minstd_rand random_;
  std::vector<Constellation> constellations_;
};

}  // namespace sim
