/*
 * Reads the processor's vendor and brand texts with CPUID while g_cpuInfo is constructed during
 * static initialisation, and leaves brand_ empty when the processor does not report the brand
 * leaves.
 */
#include "service/CpuInfo.h"

#include <intrin.h>

#include <algorithm>
#include <cstring>
#include <initializer_list>

namespace {

constexpr unsigned kExtendedBase = 0x80000000u;
constexpr unsigned kLastBrandLeaf = 0x80000004u;
// No processor reports more leaves than this; a larger report is not walked.
constexpr unsigned kMostLeaves = 0x100;

// Appends the bytes of the registers in the given order.
void Append(std::string& bytes, const int* regs, std::initializer_list<int> order) {
  for (int r : order) {
    char four[4];
    std::memcpy(four, &regs[r], 4);
    bytes.append(four, 4);
  }
}

std::string UpToNul(const std::string& bytes) { return bytes.substr(0, bytes.find('\0')); }

}  // namespace

CpuInfo::CpuInfo() {
  int regs[4] = {};
  __cpuid(regs, 0);
  const unsigned highest = std::min(static_cast<unsigned>(regs[0]), kMostLeaves - 1);
  std::string vendor;
  // Leaf 0 spells the vendor in the order EBX, EDX, ECX, which are regs 1, 3 and 2.
  Append(vendor, regs, {1, 3, 2});
  vendor_ = UpToNul(vendor);
  for (unsigned leaf = 1; leaf <= highest; ++leaf) __cpuidex(regs, static_cast<int>(leaf), 0);

  __cpuid(regs, static_cast<int>(kExtendedBase));
  const unsigned highestExtended = static_cast<unsigned>(regs[0]);
  const unsigned walkTo =
      highestExtended < kExtendedBase ? kExtendedBase : std::min(highestExtended, kExtendedBase + kMostLeaves - 1);
  std::string brand;
  for (unsigned leaf = kExtendedBase + 1; leaf <= walkTo; ++leaf) {
    __cpuid(regs, static_cast<int>(leaf));
    // Three leaves of 16 bytes each make a brand of at most 48 bytes; they must be appended in
    // rising order.
    if (leaf >= kExtendedBase + 2 && leaf <= kLastBrandLeaf) Append(brand, regs, {0, 1, 2, 3});
  }
  if (highestExtended >= kLastBrandLeaf) brand_ = UpToNul(brand);
}

const CpuInfo g_cpuInfo;
