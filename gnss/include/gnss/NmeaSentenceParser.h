// Turns the NMEA 0183 text of the GNSS port into one fix record. It is fed
// byte by byte; each line ending in '\n' is judged by its checksum and, when
// good, decoded (GGA, RMC, GSA and GSV of any talker). The state has a fixed
// size, allocates nothing and never fails loudly: an unusable line is dropped.
// The caller resets the state before each chunk, so the record describes one
// chunk only.
#pragma once

#include <cstdint>

struct NmeaSatelliteEntry {
  std::int32_t system;     // 0 other, 1 GPS, 2 GLONASS, 3 BeiDou
  std::int32_t prn;        // as the sentence gives it
  std::int32_t snr;        // dB-Hz, truncated
  std::int32_t elevation;  // degrees, truncated
  std::int32_t azimuth;    // degrees, truncated
  std::uint8_t used;       // named by a GSA sentence
  std::uint8_t inView;     // described by a GSV sentence
};

struct NmeaFixRecord {
  static constexpr int kSatelliteSlots = 300;

  std::int32_t year;
  std::int32_t month;
  std::int32_t day;
  std::int32_t hour;
  std::int32_t minute;
  std::int32_t second;
  std::int32_t millisecond;
  std::uint8_t fixValid;
  double latitude;   // degrees, north positive
  double longitude;  // degrees, east positive
  float altitude;
  float speed;       // the RMC speed over ground, unconverted
  float course;
  float hdop;
  float vdop;
  float pdop;
  std::int32_t satellitesUsed;    // -1 when the GGA field holds a non-digit
  std::int32_t satellitesListed;  // satellite groups taken from all GSV sentences
  std::int32_t groupPosition;     // groups taken from the current GSV sequence
  // Indexed by slot: GPS and others by PRN, GLONASS 1..32 at PRN + 64, BeiDou
  // 1..64 at PRN + 200. Slot 0 is never written.
  NmeaSatelliteEntry satellites[kSatelliteSlots];
};

struct NmeaSentenceParser {
  static constexpr int kLineSize = 1024;
  static constexpr int kMaxFields = 64;

  struct FieldSlice {
    std::int32_t start;  // index into the line buffer
    std::int32_t end;    // one past the last character
  };

  char line[kLineSize];
  std::int32_t writePosition;
  std::int32_t fieldCount;
  FieldSlice fields[kMaxFields];
  NmeaFixRecord fix;

  // Clears every byte of the state.
  void Reset();
  // Consumes one byte; a '\n' judges and decodes the line before returning.
  void FeedByte(std::uint8_t byte);

  // Internal steps, public for the decoders' own tests.
  void Dispatch();
  void DecodeGga();
  void DecodeRmc();
  void DecodeGsa();
  void DecodeGsv();
  double FieldToDouble(std::int32_t start, std::int32_t end) const;
};
