// __cpuid / __cpuidex: the instruction where it exists, the leaves made from
// /proc/cpuinfo elsewhere, and the host's facts over either.
#include <intrin.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <optional>
#include <string>

#include "atomic_file.h"
#include "ini_document.h"
#include "win32/cpu_identity.h"
#include "win32/host_facts.h"

namespace win32::cpu {

namespace {

constexpr unsigned kExtendedBase = 0x80000000u;
constexpr unsigned kFirstBrandLeaf = 0x80000002u;
constexpr unsigned kLastBrandLeaf = 0x80000004u;
constexpr std::size_t kVendorBytes = 12;
constexpr std::size_t kBrandBytes = 48;

std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

// OR with 0x20 folds ASCII letter case: 'V' (0x56) and 'v' (0x76) both become 0x76.
bool SameKey(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if ((a[i] | 0x20) != (b[i] | 0x20)) return false;
  return true;
}

// An unset fact leaves the processor's own answer in place; a set one replaces it in Leaf, even
// when it is an empty string.
struct CpuFacts {
  std::optional<std::string> vendor, brand;
  std::optional<unsigned> highestExtended;
};

// The [Cpu] facts, read from the file once for the call.
CpuFacts ReadFacts() {
  CpuFacts facts;
  const auto bytes = win32::detail::ReadWholeFile(win32::host::FactsPath().string());
  if (!bytes) return facts;
  const auto doc = win32::detail::IniDocument::Parse(*bytes);
  facts.vendor = doc.Value("Cpu", "Vendor");
  facts.brand = doc.Value("Cpu", "Brand");
  if (const auto leaf = doc.Value("Cpu", "HighestExtendedLeaf"); leaf && !leaf->empty()) {
    char* end = nullptr;
    // Base 0 takes hexadecimal with 0x as well as decimal, so 0x80000004 and 2147483652 mean the
    // same. Text left after the number makes the whole fact ignored.
    const unsigned long n = std::strtoul(leaf->c_str(), &end, 0);
    if (end && !*end) facts.highestExtended = static_cast<unsigned>(n);
  }
  return facts;
}

// `count` bytes of `text` from `offset`, NUL-padded, as little-endian
// registers in the given order.
void PutText(int regs[4], const std::string& text, std::size_t offset, std::initializer_list<int> order) {
  // The offset runs on from one register to the next: order {1, 3, 2} puts bytes 0-3 in regs[1],
  // 4-7 in regs[3] and 8-11 in regs[2].
  for (int r : order) {
    unsigned char bytes[4] = {};
    for (std::size_t i = 0; i < 4; ++i, ++offset)
      if (offset < text.size()) bytes[i] = static_cast<unsigned char>(text[offset]);
    std::memcpy(&regs[r], bytes, 4);
  }
}

// Leaves regs[0] alone, so the highest standard leaf already there survives a change of vendor
// text.
void VendorLeaf(int regs[4], std::string vendor) {
  vendor.resize(std::min(vendor.size(), kVendorBytes));
  PutText(regs, vendor, 0, {1, 3, 2});  // EBX, EDX, ECX
}

// Each brand leaf carries 16 of the 48 bytes: 0x80000003 starts at offset 16. The leaf must lie in
// the brand range, or the unsigned subtraction gives a wrong offset.
void BrandLeaf(int regs[4], unsigned leaf, std::string brand) {
  brand.resize(std::min(brand.size(), kBrandBytes));
  PutText(regs, brand, (leaf - kFirstBrandLeaf) * 16, {0, 1, 2, 3});
}

// False means that the registers were not touched and the caller has to make up the leaf.
bool RunInstruction(int regs[4], unsigned leaf, unsigned sub) {
#if defined(__x86_64__) || defined(__i386__)
  unsigned a = 0, b = 0, c = 0, d = 0;
  __asm__ __volatile__("cpuid" : "=a"(a), "=b"(b), "=c"(c), "=d"(d) : "a"(leaf), "c"(sub));
  regs[0] = static_cast<int>(a);
  regs[1] = static_cast<int>(b);
  regs[2] = static_cast<int>(c);
  regs[3] = static_cast<int>(d);
  return true;
#else
  (void)regs;
  (void)leaf;
  (void)sub;
  return false;
#endif
}

// The leaves a machine without the instruction answers: leaf 0 (no further
// standard leaves) and the extended leaves up to the brand's.
void MadeLeaf(int regs[4], unsigned leaf) {
  // Any other leaf keeps the zeros that Leaf stored, and returns before the file is read.
  if (leaf != 0 && leaf != kExtendedBase && (leaf < kFirstBrandLeaf || leaf > kLastBrandLeaf)) return;
  const auto text = win32::detail::ReadWholeFile("/proc/cpuinfo");
  const Identity id = FromProcCpuInfo(text ? *text : std::string());
  if (leaf == 0)
    VendorLeaf(regs, id.vendor);
  else if (leaf == kExtendedBase)
    regs[0] = static_cast<int>(kLastBrandLeaf);
  else
    BrandLeaf(regs, leaf, id.brand);
}

// The facts go on last, over the instruction's or the made answer. They are read on every call, so
// an edited facts file counts from the next call on.
void Leaf(int regs[4], unsigned leaf, unsigned sub) {
  regs[0] = regs[1] = regs[2] = regs[3] = 0;
  if (!RunInstruction(regs, leaf, sub)) MadeLeaf(regs, leaf);
  const CpuFacts facts = ReadFacts();
  if (leaf == 0 && facts.vendor) VendorLeaf(regs, *facts.vendor);
  if (leaf == kExtendedBase && facts.highestExtended) regs[0] = static_cast<int>(*facts.highestExtended);
  // With a highest leaf of 0x80000001, leaf 0x80000002 gives zeros and the early return keeps a
  // Brand fact from filling it again. Leaf 0x80000000 itself and the standard leaves are not cut
  // off.
  if (leaf > kExtendedBase && facts.highestExtended && leaf > *facts.highestExtended) {
    regs[0] = regs[1] = regs[2] = regs[3] = 0;  // beyond the processor played
    return;
  }
  if (leaf >= kFirstBrandLeaf && leaf <= kLastBrandLeaf && facts.brand) BrandLeaf(regs, leaf, *facts.brand);
}

}  // namespace

// Takes the first vendor and the first model name, and stops once it has both, because
// /proc/cpuinfo repeats them for each processor. A field that is not found stays empty.
Identity FromProcCpuInfo(std::string_view text) {
  Identity id;
  bool vendorSeen = false, brandSeen = false;
  while (!text.empty() && !(vendorSeen && brandSeen)) {
    const std::size_t end = text.find('\n');
    // Without a final newline end is npos, and substr then takes the rest, so the last line still
    // counts.
    const std::string_view line = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    const std::size_t colon = line.find(':');
    if (colon == std::string_view::npos) continue;
    const std::string_view key = Trim(line.substr(0, colon));
    const std::string_view value = Trim(line.substr(colon + 1));
    if (!vendorSeen && SameKey(key, "vendor_id")) {
      id.vendor = value.substr(0, kVendorBytes);
      vendorSeen = true;
    } else if (!brandSeen && SameKey(key, "model name")) {
      id.brand = value.substr(0, kBrandBytes);
      brandSeen = true;
    }
  }
  return id;
}

}  // namespace win32::cpu

// Extended leaves such as 0x80000000 arrive as negative ints; the cast gives back the unsigned
// number that Leaf compares.
void __cpuid(int cpuInfo[4], int functionId) { win32::cpu::Leaf(cpuInfo, static_cast<unsigned>(functionId), 0); }

void __cpuidex(int cpuInfo[4], int functionId, int subFunctionId) {
  win32::cpu::Leaf(cpuInfo, static_cast<unsigned>(functionId), static_cast<unsigned>(subFunctionId));
}
