// The GGA reader of a recorded NMEA file (the KML track and the CEP report)
// over any file content: every usable line is one it could have read whole,
// nothing carries over to the next reading, and what was left out adds up.
#include <cmath>
#include <cstdio>
#include <vector>

#include "FuzzInput.h"
#include "gnss/GgaPositionReader.h"

namespace {

struct Reading {
  std::vector<GgaPosition> positions;
  GgaReadCounts counts;
};

Reading Read(const std::uint8_t* data, std::size_t size) {
  Reading r;
  // fmemopen wants a buffer even for an empty file.
  std::vector<std::uint8_t> copy(data, data + size);
  copy.push_back(0);
  std::FILE* file = ::fmemopen(copy.data(), size, "rb");
  FUZZ_CHECK(file != nullptr);
  r.counts = ReadGgaPositions(file, [&](const GgaPosition& p) { r.positions.push_back(p); });
  std::fclose(file);
  return r;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const Reading first = Read(data, size);
  std::size_t lines = 1;
  for (std::size_t i = 0; i < size; ++i) lines += data[i] == '\n';
  FUZZ_CHECK(first.counts.skippedLines >= 0 && first.counts.badChecksums >= 0 && first.counts.noFix >= 0);
  FUZZ_CHECK(first.positions.size() + static_cast<std::size_t>(first.counts.skippedLines) +
                 static_cast<std::size_t>(first.counts.badChecksums) + static_cast<std::size_t>(first.counts.noFix) <=
             lines);
  // A usable line starts with '$': no '$', no position.
  bool dollar = false;
  for (std::size_t i = 0; i < size && !dollar; ++i) dollar = data[i] == '$';
  FUZZ_CHECK(dollar || first.positions.empty());
  for (const GgaPosition& p : first.positions) FUZZ_CHECK(!std::isnan(p.latitude) && !std::isnan(p.longitude));
  // The same file read again gives the same result.
  const Reading again = Read(data, size);
  FUZZ_CHECK(again.positions.size() == first.positions.size());
  FUZZ_CHECK(again.counts.skippedLines == first.counts.skippedLines &&
             again.counts.badChecksums == first.counts.badChecksums && again.counts.noFix == first.counts.noFix);
  return 0;
}
