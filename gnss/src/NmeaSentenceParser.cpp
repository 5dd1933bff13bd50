#include "gnss/NmeaSentenceParser.h"

#include <bit>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string.h>  // memrchr
#include <limits>

namespace {

enum TalkerKind {
  kOther = NmeaSatelliteEntry::kOther,
  kGps = NmeaSatelliteEntry::kGps,
  kGlonass = NmeaSatelliteEntry::kGlonass,
  kBeidou = NmeaSatelliteEntry::kBeidou,
  kGalileo = NmeaSatelliteEntry::kGalileo,
  kQzss = NmeaSatelliteEntry::kQzss,
  kNavic = NmeaSatelliteEntry::kNavic,
  kSbas = NmeaSatelliteEntry::kSbas,
};

// Double to int32 by truncation toward zero. Values that do not fit (a long
// or absurd numeric field) read 0 instead of overflowing.
std::int32_t Truncate(double v) {
  if (!(v > -2147483649.0 && v < 2147483648.0)) return 0;
  return static_cast<std::int32_t>(v);
}

// Each system has its own stretch of the satellite table, so that satellites
// of different systems with the same small number never share a slot. A
// talker that names no system (GN and the like) uses the common numbering,
// in which 1..64 are GPS and SBAS, 65..96 GLONASS and 201..264 BeiDou.
// SBAS satellites given by their own numbers (120..151) take the slots of
// their NMEA numbers 33..64.
constexpr std::int32_t kSbasNumberOffset = 87;

int SlotFor(TalkerKind kind, std::int32_t prn) {
  switch (kind) {
    case kGps:
    case kSbas:
      if (prn >= 120 && prn <= 151) return prn - kSbasNumberOffset;
      return (prn >= 1 && prn <= 64) ? prn : 0;
    case kGlonass:
      if (prn >= 1 && prn <= 32) return prn + 64;
      return (prn >= 65 && prn <= 96) ? prn : 0;
    case kBeidou:
      if (prn >= 1 && prn <= 64) return prn + 200;
      return (prn >= 201 && prn <= 264) ? prn : 0;
    case kGalileo:
      return (prn >= 1 && prn <= 36) ? prn + 100 : 0;
    case kQzss:
      if (prn >= 1 && prn <= 10) return prn + 140;
      return (prn >= 193 && prn <= 202) ? prn - 52 : 0;
    case kNavic:
      return (prn >= 1 && prn <= 14) ? prn + 150 : 0;
    case kOther:
      break;
  }
  return prn;
}

std::int32_t SystemOfSlot(int slot) {
  if (slot >= 1 && slot <= 32) return kGps;
  if (slot >= 33 && slot <= 64) return kSbas;
  if (slot >= 65 && slot <= 96) return kGlonass;
  if (slot >= 101 && slot <= 136) return kGalileo;
  if (slot >= 141 && slot <= 150) return kQzss;
  if (slot >= 151 && slot <= 164) return kNavic;
  if (slot >= 201 && slot <= 264) return kBeidou;
  return kOther;
}

bool SlotInRange(int slot) { return slot >= 1 && slot < NmeaFixRecord::kSatelliteSlots; }

}  // namespace

void NmeaSentenceParser::Reset() { std::memset(static_cast<void*>(this), 0, sizeof(*this)); }

namespace {

// Word-at-a-time helpers for the line scans: eight bytes are looked at in one
// step, and only the bytes of interest are then visited one by one.
static_assert(std::endian::native == std::endian::little, "the word scans number bytes from the low end");
constexpr std::uint64_t kLowBits = 0x0101010101010101ULL;
constexpr std::uint64_t kHighBits = 0x8080808080808080ULL;

std::uint64_t LoadWord(const char* p) {
  std::uint64_t v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

// The high bit of each byte of `word` that equals `c`, exactly (no carries
// between bytes).
std::uint64_t BytesEqual(std::uint64_t word, unsigned char c) {
  const std::uint64_t x = word ^ (kLowBits * c);
  return ~(((x & ~kHighBits) + ~kHighBits) | x) & kHighBits;
}

// The XOR of the bytes [p, p + n).
std::uint8_t XorOf(const char* p, std::size_t n) {
  std::uint64_t acc = 0;
  std::size_t i = 0;
  for (; i + 8 <= n; i += 8) acc ^= LoadWord(p + i);
  acc ^= acc >> 32;
  acc ^= acc >> 16;
  acc ^= acc >> 8;
  auto sum = static_cast<std::uint8_t>(acc);
  for (; i < n; ++i) sum ^= static_cast<std::uint8_t>(p[i]);
  return sum;
}

}  // namespace

void NmeaSentenceParser::Feed(const char* data, std::size_t size) {
  std::size_t at = 0;
  while (at < size) {
    const char* const from = data + at;
    const auto* newline = static_cast<const char*>(std::memchr(from, '\n', size - at));
    const std::size_t segment = newline ? static_cast<std::size_t>(newline - from) + 1 : size - at;
    // Only the bytes from the segment's last '$' count: that byte restarts
    // the sentence and drops what came before it.
    const auto* dollar = static_cast<const char*>(::memrchr(from, '$', segment));
    const bool restart = dollar != nullptr;
    const std::size_t start = restart ? static_cast<std::size_t>(dollar - from) : 0;
    const std::int32_t base = restart ? 0 : writePosition;
    const std::size_t take = segment - start;
    if (!newline || base + take >= static_cast<std::size_t>(kLineSize)) {
      // A line that wraps the buffer here, or the unfinished end of the
      // chunk: byte by byte. (The end of a line that wrapped before is copied
      // like any other: its end judges it from the buffer.)
      for (std::size_t i = 0; i < segment; ++i) FeedByte(static_cast<std::uint8_t>(from[i]));
    } else {
      // The whole line fits: copy it, then sum what lies before its first '*'
      // (the '$' itself is not summed).
      if (restart) {
        lineSum = 0;
        starEnd = 0;
        wrapped = 0;
      }
      std::memcpy(line + base, from + start, take);
      if (starEnd == 0) {
        const std::size_t sumFrom = restart ? 1 : 0;
        const auto* star =
            static_cast<const char*>(std::memchr(line + base + sumFrom, '*', take - sumFrom));
        const std::size_t sumEnd = star ? static_cast<std::size_t>(star - line) : base + take;
        lineSum ^= XorOf(line + base + sumFrom, sumEnd - base - sumFrom);
        if (star) starEnd = static_cast<std::int32_t>(sumEnd) + 1;
      }
      writePosition = base + static_cast<std::int32_t>(take);
      EndLine();
    }
    at += segment;
  }
}

void NmeaSentenceParser::EndLine() {
  const int length = writePosition;
  const int begin = (length > 0 && line[0] == '$') ? 1 : 0;

  // Checksum: XOR from the start up to the first '*', compared with the two
  // upper-case hexadecimal digits after it. A line that wrapped overwrote its
  // beginning, so its sum is taken again from what the buffer holds.
  int star = starEnd - 1;
  unsigned char sum = lineSum;
  if (wrapped) {
    star = -1;
    sum = 0;
    for (int i = begin; i < length; ++i) {
      if (line[i] == '*') {
        star = i;
        break;
      }
      sum ^= static_cast<unsigned char>(line[i]);
    }
  }
  bool good = false;
  if (star >= 0 && star + 2 < length) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    good = line[star + 1] == kHex[sum >> 4] && line[star + 2] == kHex[sum & 0x0F];
  }

  if (good) {
    int end = length;
    if (end > begin && line[end - 1] == '\n') --end;
    if (end > begin && line[end - 1] == '\r') --end;
    if (end - begin >= 3 && line[end - 3] == '*') end -= 3;

    // Fields lie between the commas of [begin, end); a comma that ends the
    // text starts no further field.
    std::int32_t count = 0;
    std::int32_t fieldStart = begin;
    const auto addField = [&](int stop) {
      if (count < kMaxFields) fields[count++] = {fieldStart, stop};
      fieldStart = stop + 1;
    };
    if (end > begin) {
      int i = begin;
      for (; i + 8 <= end; i += 8) {
        for (std::uint64_t commas = BytesEqual(LoadWord(line + i), ','); commas != 0; commas &= commas - 1)
          addField(i + std::countr_zero(commas) / 8);
      }
      for (; i < end; ++i)
        if (line[i] == ',') addField(i);
      if (!(fieldStart == end && line[end - 1] == ',')) addField(end);
    }
    fieldCount = count;
    Dispatch();
  }

  // Only the write position goes back: every line is judged from index 0 up
  // to the write position, so what a longer line left behind is never read.
  writePosition = 0;
  lineSum = 0;
  starEnd = 0;
  wrapped = 0;
}

namespace {

// Read-only view of one field of the current line; a missing field is empty.
struct Field {
  const char* text;
  int size;
  char first() const { return size > 0 ? text[0] : '\0'; }
};

Field FieldOf(const NmeaSentenceParser& p, int n) {
  if (p.fieldCount <= n) return {p.line, 0};
  const auto& s = p.fields[n];
  return {p.line + s.start, s.end - s.start};
}

// Digits only: empty gives 0, any other character -1 (as does a number too
// large for 32 bits).
std::int32_t DigitCount(Field f) {
  long long v = 0;
  for (int i = 0; i < f.size; ++i) {
    if (f.text[i] < '0' || f.text[i] > '9') return -1;
    v = v * 10 + (f.text[i] - '0');
    if (v > std::numeric_limits<std::int32_t>::max()) return -1;
  }
  return static_cast<std::int32_t>(v);
}

TalkerKind KindOf(const NmeaSentenceParser& p) {
  Field address = FieldOf(p, 0);
  if (address.size < 2) return kOther;
  if (address.text[0] == 'G' && address.text[1] == 'P') return kGps;
  if (address.text[0] == 'G' && address.text[1] == 'L') return kGlonass;
  if (address.text[0] == 'B' && address.text[1] == 'D') return kBeidou;
  if (address.text[0] == 'G' && address.text[1] == 'B') return kBeidou;
  if (address.text[0] == 'P' && address.text[1] == 'Q') return kBeidou;
  if (address.text[0] == 'G' && address.text[1] == 'A') return kGalileo;
  if (address.text[0] == 'G' && address.text[1] == 'Q') return kQzss;
  if (address.text[0] == 'G' && address.text[1] == 'I') return kNavic;
  return kOther;
}

}  // namespace

double NmeaSentenceParser::FieldToDouble(std::int32_t start, std::int32_t end) const {
  const int size = end - start;
  if (size <= 0 || size >= 16) return 0.0;
  // The usual form, digits with an optional fraction, is read here: at most
  // 15 digits fit a double exactly, and one division by an exact power of ten
  // rounds as the full conversion does. Anything else (sign, blanks,
  // exponent, stray characters) goes to the standard conversion.
  static constexpr double kPowers[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7,
                                       1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
  const char* text = line + start;
  std::uint64_t mantissa = 0;
  int decimals = -1;
  bool plain = true;
  for (int i = 0; i < size; ++i) {
    const char c = text[i];
    if (c >= '0' && c <= '9') {
      mantissa = mantissa * 10 + static_cast<unsigned>(c - '0');
      if (decimals >= 0) ++decimals;
    } else if (c == '.' && decimals < 0) {
      decimals = 0;
    } else {
      plain = false;
      break;
    }
  }
  if (plain && !(decimals == 0 && size == 1)) {
    const double whole = static_cast<double>(mantissa);
    return decimals > 0 ? whole / kPowers[decimals] : whole;
  }
  char scratch[16];
  std::memcpy(scratch, text, static_cast<std::size_t>(size));
  scratch[size] = '\0';
  return std::strtod(scratch, nullptr);
}

namespace {

double Value(const NmeaSentenceParser& p, int n) {
  if (p.fieldCount <= n) return 0.0;
  return p.FieldToDouble(p.fields[n].start, p.fields[n].end);
}

void ReadTime(const NmeaSentenceParser& p, int n, NmeaFixRecord& fix) {
  const double t = Value(p, n);
  fix.hour = Truncate(t / 10000);
  fix.minute = Truncate(t / 100) % 100;
  fix.second = Truncate(t) % 100;
  fix.millisecond = Truncate((t - std::floor(t)) * 1000 + 0.5);
}

double ReadCoordinate(const NmeaSentenceParser& p, int n, char negative) {
  const double v = Value(p, n);
  const double degrees = std::trunc(std::floor(v) / 100);
  // Only the opposite hemisphere makes the value negative; an empty or
  // unknown hemisphere leaves it unsigned.
  const double sign = FieldOf(p, n + 1).first() == negative ? -1.0 : 1.0;
  return (degrees + (v - 100 * degrees) / 60) * sign;
}

}  // namespace

void NmeaSentenceParser::Dispatch() {
  if (fieldCount == 0) return;
  // Characters 3 to 5 of the sentence name its type; the talker is not looked at.
  const int begin = line[0] == '$' ? 1 : 0;
  if (writePosition - begin < 5) return;
  const char* type = line + begin + 2;
  if (std::strncmp(type, "GGA", 3) == 0) DecodeGga();
  else if (std::strncmp(type, "RMC", 3) == 0) DecodeRmc();
  else if (std::strncmp(type, "GSA", 3) == 0) DecodeGsa();
  else if (std::strncmp(type, "GSV", 3) == 0) DecodeGsv();
}

void NmeaSentenceParser::DecodeGga() {
  const char quality = FieldOf(*this, 6).first();
  fix.fixValid = (quality >= '1' && quality <= '6') ? 1 : 0;
  if (!fix.fixValid) return;
  ReadTime(*this, 1, fix);
  fix.latitude = ReadCoordinate(*this, 2, 'S');
  fix.longitude = ReadCoordinate(*this, 4, 'W');
  fix.satellitesUsed = DigitCount(FieldOf(*this, 7));
  fix.hdop = static_cast<float>(Value(*this, 8));
  fix.altitude = static_cast<float>(Value(*this, 9));
}

void NmeaSentenceParser::DecodeRmc() {
  const char mode = fieldCount >= 13 ? FieldOf(*this, 12).first() : '\0';
  fix.fixValid = (mode == 'A' || mode == 'D' || mode == 'E') ? 1 : 0;
  if (fix.fixValid) {
    ReadTime(*this, 1, fix);
    fix.latitude = ReadCoordinate(*this, 3, 'S');
    fix.longitude = ReadCoordinate(*this, 5, 'W');
    fix.speed = static_cast<float>(Value(*this, 7));
    fix.course = static_cast<float>(Value(*this, 8));
  }
  if (FieldOf(*this, 2).first() == 'A') {
    const std::int32_t d = DigitCount(FieldOf(*this, 9));
    fix.day = d / 10000;
    fix.month = (d / 100) % 100;
    fix.year = d % 100 + 2000;
  }
}

void NmeaSentenceParser::DecodeGsa() {
  TalkerKind kind = KindOf(*this);
  switch (FieldOf(*this, 18).first()) {
    case '1': kind = kGps; break;
    case '2': kind = kGlonass; break;
    case '3': kind = kGalileo; break;
    case '4': kind = kBeidou; break;
    case '5': kind = kQzss; break;
    case '6': kind = kNavic; break;
    default: break;
  }
  for (int n = 3; n <= 14; ++n) {
    const int slot = SlotFor(kind, DigitCount(FieldOf(*this, n)));
    if (SlotInRange(slot)) fix.satellites[slot].used = 1;
  }
  fix.pdop = static_cast<float>(Value(*this, 15));
  fix.hdop = static_cast<float>(Value(*this, 16));
  fix.vdop = static_cast<float>(Value(*this, 17));
}

void NmeaSentenceParser::DecodeGsv() {
  const TalkerKind kind = KindOf(*this);
  const std::int32_t messages = DigitCount(FieldOf(*this, 1));
  const std::int32_t number = DigitCount(FieldOf(*this, 2));
  const std::int32_t inView = DigitCount(FieldOf(*this, 3));
  if (number == 1) fix.groupPosition = 0;
  if (inView > 0) {
    for (int group = 4; group <= 16 && fix.groupPosition < inView; group += 4) {
      const std::int32_t prn = DigitCount(FieldOf(*this, group));
      const int slot = SlotFor(kind, prn);
      if (SlotInRange(slot)) {
        NmeaSatelliteEntry& e = fix.satellites[slot];
        e.prn = prn;
        // A second signal of the same satellite (dual-band receivers list
        // each band in its own sequence) often has no SNR: an empty field
        // keeps what the other signal gave.
        if (FieldOf(*this, group + 1).size > 0) e.elevation = Truncate(Value(*this, group + 1));
        if (FieldOf(*this, group + 2).size > 0) e.azimuth = Truncate(Value(*this, group + 2));
        if (FieldOf(*this, group + 3).size > 0) e.snr = Truncate(Value(*this, group + 3));
        e.inView = 1;
        e.system = SystemOfSlot(slot);
      }
      ++fix.groupPosition;
      ++fix.satellitesListed;
    }
  }
  if (number == messages) fix.groupPosition = 0;
}
