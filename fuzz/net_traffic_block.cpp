// The traffic counter's walk of a performance-data block of any bytes: it
// answers a growth or one of its error values, reads nothing outside the
// block, and a later call on the same counter still works.
#include <cstdint>

#include "FuzzInput.h"
#include "module_info/MFNetTraffic.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static MFNetTraffic counter;
  counter.SetCounterIndex(size > 0 && data[0] % 2 ? 264 : 506);
  CStringW matched;
  const double r = counter.DeltaFromBlock(data, size, L"KT590", matched);
  FUZZ_CHECK(r >= 0.0 || r == MFNetTraffic::kNoCounter || r == MFNetTraffic::kNoInstance ||
             r == MFNetTraffic::kMalformed);
  FUZZ_CHECK(r <= 4294967295.0);
  return 0;
}
