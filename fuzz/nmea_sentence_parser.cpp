// The NMEA parser of the GNSS port: any bytes leave its state in bounds
// (write position, field count, slot 0 never written, flags 0 or 1, a known
// system in every slot that holds a satellite), and a parser reset after one chunk
// decodes the next exactly as a fresh one does: nothing of the earlier chunk
// leaks into the record.
#include <cmath>
#include <cstring>
#include <memory>

#include "FuzzInput.h"
#include "gnss/NmeaSentenceParser.h"

namespace {

// Above every system the satellite table names, with room for new ones: a
// system number beyond it can only be garbage.
constexpr std::int32_t kSystemBound = 16;

void Feed(NmeaSentenceParser& p, std::string_view bytes) {
  for (const char c : bytes) p.FeedByte(static_cast<std::uint8_t>(c));
}

void CheckBounds(const NmeaSentenceParser& p) {
  FUZZ_CHECK(p.writePosition >= 0 && p.writePosition < NmeaSentenceParser::kLineSize);
  FUZZ_CHECK(p.fieldCount >= 0 && p.fieldCount <= NmeaSentenceParser::kMaxFields);
  FUZZ_CHECK(p.wrapped <= 1);
  const NmeaFixRecord& fix = p.fix;
  FUZZ_CHECK(fix.fixValid <= 1);
  FUZZ_CHECK(fix.satellitesListed >= 0 && fix.groupPosition >= 0);
  const NmeaSatelliteEntry& zero = fix.satellites[0];
  FUZZ_CHECK(zero.system == 0 && zero.prn == 0 && zero.snr == 0 && zero.used == 0 && zero.inView == 0);
  for (int slot = 1; slot < NmeaFixRecord::kSatelliteSlots; ++slot) {
    const NmeaSatelliteEntry& e = fix.satellites[slot];
    FUZZ_CHECK(e.used <= 1 && e.inView <= 1);
    if (e.inView) FUZZ_CHECK(e.system >= NmeaSatelliteEntry::kOther && e.system < kSystemBound);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzInput in(data, size);
  // Two chunks: the first dirties the state, the second is judged.
  const std::string_view first = in.Until('\0');
  const std::string_view second = in.Rest();

  // The state is large (the satellite table): on the heap.
  auto reused = std::make_unique<NmeaSentenceParser>();
  reused->Reset();
  Feed(*reused, first);
  CheckBounds(*reused);
  reused->Reset();
  Feed(*reused, second);
  CheckBounds(*reused);

  auto fresh = std::make_unique<NmeaSentenceParser>();
  std::memset(fresh.get(), 0xA5, sizeof *fresh);  // Reset must clear whatever was there
  fresh->Reset();
  Feed(*fresh, second);
  FUZZ_CHECK(std::memcmp(&fresh->fix, &reused->fix, sizeof fresh->fix) == 0);
  return 0;
}
