/*
 * Builds trace files in memory strings and writes them out. The Put helpers append integers byte
 * by byte, low byte first, whatever the machine's own order; TraceHeader and TraceRecordMaker
 * build on them, and WriteTraceFile joins one header with as many records as the wanted size
 * takes. Provider GUIDs come from parsed text or from a hash of the name.
 */
#include "common/trace_records.h"

#include <cctype>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>

namespace tools {

namespace {

void Put16(std::string& s, std::uint32_t v) {
  s.push_back(static_cast<char>(v & 0xFF));
  s.push_back(static_cast<char>((v >> 8) & 0xFF));
}
// Low half first: 0x11223344 becomes the bytes 44 33 22 11.
void Put32(std::string& s, std::uint32_t v) {
  Put16(s, v & 0xFFFF);
  Put16(s, v >> 16);
}
void Put64(std::string& s, std::uint64_t v) {
  Put32(s, static_cast<std::uint32_t>(v));
  Put32(s, static_cast<std::uint32_t>(v >> 32));
}
void PutText(std::string& s, const std::string& t) {
  Put16(s, static_cast<std::uint32_t>(t.size()));
  s += t;
}

// Letters are raised to upper case before they are mixed in, which makes the names' GUIDs
// independent of letter case. Changing a constant here changes every GUID derived from a name.
std::uint64_t Fnv(const std::string& text, std::uint64_t seed) {
  std::uint64_t h = 1469598103934665603ULL ^ seed;
  for (const char c : text) {
    h ^= static_cast<unsigned char>(std::toupper(static_cast<unsigned char>(c)));
    h *= 1099511628211ULL;
  }
  return h;
}

std::uint64_t FileTimeNow() {
  const auto since1970 = std::chrono::duration_cast<std::chrono::nanoseconds>(
                             std::chrono::system_clock::now().time_since_epoch())
                             .count();
  // Nanoseconds become 100 ns units, then the span from 1601 to 1970 is added in the same unit.
  return static_cast<std::uint64_t>(since1970 / 100) + 116444736000000000ULL;
}

const char* const kWords[] = {"state",   "transition", "context", "radio",  "register", "signal", "packet",
                              "session", "bearer",     "adapter", "power",  "query",    "set",    "notify",
                              "timeout", "complete",   "queued",  "opened", "closed",   "reset"};

}  // namespace

// Bytes are stored in the order the text shows them, as GuidText prints them, so the two are
// inverses. On failure out is left untouched.
bool ParseGuid(const std::string& text, Guid& out) {
  std::string hex;
  std::string t = text;
  if (t.size() == 38 && t.front() == '{' && t.back() == '}') t = t.substr(1, 36);
  if (t.size() != 36) return false;
  for (std::size_t i = 0; i < t.size(); ++i) {
    const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
    if (dash != (t[i] == '-')) return false;
    if (!dash) {
      if (!std::isxdigit(static_cast<unsigned char>(t[i]))) return false;
      hex.push_back(t[i]);
    }
  }
  Guid g{};
  // By now hex holds exactly 32 checked digits, so stoul cannot fail; byte 4 comes from digits 8
  // and 9, the first two after the first dash.
  for (std::size_t i = 0; i < 16; ++i) g[i] = static_cast<std::uint8_t>(std::stoul(hex.substr(i * 2, 2), nullptr, 16));
  out = g;
  return true;
}

std::string GuidText(const Guid& g) {
  char buffer[40];
  std::snprintf(buffer, sizeof buffer, "{%02X%02X%02X%02X-%02X%02X-%02X%02X-%02X%02X-%02X%02X%02X%02X%02X%02X}", g[0],
                g[1], g[2], g[3], g[4], g[5], g[6], g[7], g[8], g[9], g[10], g[11], g[12], g[13], g[14], g[15]);
  return buffer;
}

Guid GuidFromName(const std::string& name) {
  // Two seeds give two different 64-bit halves, laid out below from the highest byte to the
  // lowest.
  const std::uint64_t a = Fnv(name, 0x4B543539);
  const std::uint64_t b = Fnv(name, 0x305F4554);
  Guid g{};
  for (int i = 0; i < 8; ++i) {
    g[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(a >> (56 - 8 * i));
    g[static_cast<std::size_t>(8 + i)] = static_cast<std::uint8_t>(b >> (56 - 8 * i));
  }
  g[6] = static_cast<std::uint8_t>((g[6] & 0x0F) | 0x50);  // a name-based GUID
  // Sets the top two bits to 10, the standard variant: 0xFF becomes 0xBF.
  g[8] = static_cast<std::uint8_t>((g[8] & 0x3F) | 0x80);
  return g;
}

// Names vary in length, so a reader has to walk the fields in this order. For session "NetCore"
// the name's length is at offset 12, the name at 14 and the provider count at 21.
std::string TraceHeader(const std::string& session, const std::vector<TraceProvider>& providers) {
  std::string h = "KT590ETL";
  Put32(h, 1);
  PutText(h, session);
  Put16(h, static_cast<std::uint32_t>(providers.size()));
  for (const auto& p : providers) {
    h.append(reinterpret_cast<const char*>(p.guid.data()), p.guid.size());
    Put64(h, p.keywords);
    h.push_back(static_cast<char>(p.level));
    PutText(h, p.name);
  }
  return h;
}

// A xorshift step: a state of zero would stay zero for good, which is why the constructor sets the
// seed's lowest bit.
std::uint64_t TraceRecordMaker::Random() {
  state_ ^= state_ << 13;
  state_ ^= state_ >> 7;
  state_ ^= state_ << 17;
  return state_;
}

std::string TraceRecordMaker::Next(const std::vector<TraceProvider>& providers) {
  static const TraceProvider kNone{GuidFromName("KT590-Trace-Placeholder"), "", 0, 0};
  const TraceProvider& p = providers.empty() ? kNone : providers[Random() % providers.size()];
  std::string payload;
  // Between 24 and 423 bytes. The loop may overshoot with its last word or number, and the resize
  // cuts back to this length.
  const std::size_t length = 24 + Random() % 400;
  while (payload.size() < length) {
    if (Random() % 3 == 0) {
      const std::uint64_t v = Random();
      payload.append(reinterpret_cast<const char*>(&v), sizeof v);
    } else {
      payload += kWords[Random() % (sizeof kWords / sizeof kWords[0])];
      payload.push_back(' ');
    }
  }
  payload.resize(length);
  std::string r;
  // The fixed fields take 32 bytes, so a record has 56 to 455 bytes and its size fits in 16 bits.
  Put16(r, static_cast<std::uint32_t>(2 + 2 + 8 + 16 + 4 + payload.size()));
  Put16(r, 1);
  Put64(r, FileTimeNow());
  r.append(reinterpret_cast<const char*>(p.guid.data()), p.guid.size());
  Put32(r, sequence_++);
  r += payload;
  return r;
}

bool WriteTraceFile(const std::filesystem::path& file, const std::string& session,
                    const std::vector<TraceProvider>& providers, std::uint64_t bytes) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  if (!out) return false;
  std::string header = TraceHeader(session, providers);
  out << header;
  std::uint64_t written = header.size();
  // Seeded from the path, so different files get different contents; the record times still come
  // from the clock.
  TraceRecordMaker maker(std::hash<std::string>{}(file.string()));
  // The test comes after the record, so even a size of 0 gets one. Records stay whole, and the
  // last one may carry the file past the wanted size.
  do {
    const std::string r = maker.Next(providers);
    out << r;
    written += r.size();
  } while (written < bytes);
  return static_cast<bool>(out.flush());
}

}  // namespace tools
