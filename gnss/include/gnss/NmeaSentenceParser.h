// Turns the NMEA 0183 text of the GNSS port into one fix record. It is fed
// a chunk at a time (or byte by byte, with the same result); each line ending
// in '\n' is judged by its checksum and, when good, decoded (GGA, RMC, GSA
// and GSV of any talker). The state has a fixed
// size, allocates nothing and never fails loudly: an unusable line is dropped.
// The caller resets the state before each chunk, so the record describes one
// chunk only.
#pragma once

#include <cstddef>
#include <cstdint>

struct NmeaSatelliteEntry {
  // Systems, as the satellite table's slots give them.
  static constexpr std::int32_t kOther = 0;
  static constexpr std::int32_t kGps = 1;
  static constexpr std::int32_t kGlonass = 2;
  static constexpr std::int32_t kBeidou = 3;
  static constexpr std::int32_t kGalileo = 4;
  static constexpr std::int32_t kQzss = 5;
  static constexpr std::int32_t kNavic = 6;
  static constexpr std::int32_t kSbas = 7;

  std::int32_t system;     // one of the systems above
  std::int32_t prn;        // as the sentence gives it
  // A receiver that tracks two signals of a satellite describes it once per
  // signal; an empty field of one signal leaves what another one gave.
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
  double latitude;   // degrees, south negative
  double longitude;  // degrees, west negative
  float altitude;
  float speed;       // the RMC speed over ground, unconverted
  float course;
  float hdop;
  float vdop;
  float pdop;
  std::int32_t satellitesUsed;    // -1 when the GGA field holds a non-digit
  std::int32_t satellitesListed;  // satellite groups taken from all GSV sentences
  std::int32_t groupPosition;     // groups taken from the current GSV sequence
  // Indexed by slot; each system has its own slots, so that the same small
  // number of two systems names two satellites:
  //   GPS (GP) 1..64 as is, of which 33..64 are SBAS satellites (SBAS
  //   numbers 120..151 land there too, at PRN - 87); GLONASS (GL) 1..32 at
  //   PRN + 64, 65..96 as is; Galileo (GA) 1..36 at PRN + 100; QZSS (GQ)
  //   1..10 at PRN + 140 and 193..202 at PRN - 52; NavIC (GI) 1..14 at
  //   PRN + 150; BeiDou (BD, GB and the proprietary PQ) 1..64 at PRN + 200,
  //   201..264 as is.
  // A talker that names no system (GN, or an unknown one) uses the common
  // numbering: the slot is the PRN. A GSA system identifier picks the system
  // as the talker would, so a satellite's used flag lands in the slot its
  // GSV line filled. Slot 0 is never written.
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
  // Kept as the bytes arrive, so that a line's end need not walk it again:
  // the XOR of the summed text so far, one past the first '*' (0 while none
  // came), and 1 when the line wrapped past the buffer's end.
  std::uint8_t lineSum;
  std::int32_t starEnd;
  std::uint8_t wrapped;

  // Clears every byte of the state.
  void Reset();
  // Consumes a chunk of bytes as FeedByte would one by one, faster.
  void Feed(const char* data, std::size_t size);
  // Consumes one byte; a '\n' judges and decodes the line before returning.
  void FeedByte(std::uint8_t byte) {
    if (byte == '$') {
      // The sentence restarts; the '$' itself is not summed.
      writePosition = 0;
      lineSum = 0;
      starEnd = 0;
      wrapped = 0;
    } else if (starEnd == 0) {
      if (byte == '*') starEnd = writePosition + 1;
      else lineSum ^= byte;
    }
    line[writePosition] = static_cast<char>(byte);
    if (++writePosition == kLineSize) {
      writePosition = 0;
      wrapped = 1;
    }
    if (byte == '\n') EndLine();
  }
  // Judges and decodes the line that a '\n' ended, then starts the next.
  void EndLine();

  // Internal steps, public for the decoders' own tests.
  void Dispatch();
  void DecodeGga();
  void DecodeRmc();
  void DecodeGsa();
  void DecodeGsv();
  double FieldToDouble(std::int32_t start, std::int32_t end) const;
};
