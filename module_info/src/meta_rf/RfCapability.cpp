/*
 * Asks the target which routes and bandwidths its LTE and NR sides support and caches the answers.
 * QueryMmrfCapability reads the flags that decide, in Fill, between the counted query and the
 * fixed record and, in RouteInfoOf, between the two route lists. The LTE and NR singletons each
 * run their own preliminary checks before filling their store. Failed queries are remembered as
 * well as successful ones, so asking the target again takes a call to ResetRfCapabilityCaches.
 */
#include "module_info/meta_rf/RfCapability.h"

#include <cstring>

#include "metacore/meta_frame.h"
#include "module_info/meta_rf/MetaRfEntries.h"
#include "module_info/meta_rf/MetaRfLog.h"

// Used for the support query in QueryMmrfCapability. It stays -1 until an APT upload or
// GetTpcSetting copies the shared handle into it.
std::atomic<int> g_nAptMetaHandle{-1};

namespace {

using metacore::GetU16;
using metacore::GetU32;

constexpr int kTimeoutMs = 10000;
// A count above this cannot describe a real list; the read is refused
// before any size is computed from it.
constexpr std::uint32_t kMaxListCount = 65535;

// done together with default flags stands for a query that was tried and failed; it is not
// repeated.
struct MmrfCache {
  bool done = false;
  MmrfFlags flags;
};
MmrfCache g_mmrf;

// Reads an 8-byte head and then the given number of 32-bit bandwidths: 4 values make the 24-byte
// entry (8 + 16) and 5 the 28-byte one (8 + 20). The caller makes sure that the bytes are there.
AptRouteEntry ParseRoute(const std::uint8_t* p, int values) {
  AptRouteEntry e;
  e.unused0 = GetU16(p);
  e.routeId = GetU16(p + 2);
  e.bandwidthCount = GetU16(p + 4);
  e.unused1 = GetU16(p + 6);
  for (int i = 0; i < values; ++i) e.bandwidths[i] = GetU32(p + 8 + 4 * i);
  return e;
}

// The counted query: the twelve counts, then the lists in buffers sized
// from them; the route lists of buffers 3 and 9 are kept.
bool CountedQuery(int handle, std::uint32_t kind, const MmrfFlags& f, CapabilityStore& store) {
  const MetaRfEntries& e = GetMetaRfEntries();
  std::uint32_t counts[12] = {};
  if (e.capabilityCounts(handle, kTimeoutMs, &kind, counts, f.extendedArrays ? 1 : 0, f.longRouteEntries ? 1 : 0) != 0)
    return false;
  // Bytes per element of each list. A 0 marks the buffers whose size does not follow from a count:
  // 6, 7, 10 and 11 get fixed sizes below.
  static constexpr std::size_t kEntry[12] = {4, 12, 12, 24, 4, 10, 0, 0, 6, 28, 0, 0};
  for (int i = 0; i < 12; ++i) {
    if (kEntry[i] != 0 && counts[i] > kMaxListCount) {
      MetaRfLog("capability list %d count %u is beyond any record: not read", i, counts[i]);
      return false;
    }
  }
  std::vector<std::uint8_t> buffers[12];
  void* pointers[12] = {};
  for (int i = 0; i < 12; ++i) {
    std::size_t size = kEntry[i] * counts[i];
    bool passed = kEntry[i] != 0;
    if (i == 6 || i == 7) {
      passed = !(f.extendedArrays && kind == 0);  // the NR read passes them in every case
      size = 610;
    }
    if (i == 10 || i == 11) {
      passed = f.extendedArrays;
      size = 1108;
    }
    // A list that is not passed keeps its null pointer in the array, so the positions of the
    // others do not shift.
    if (!passed) continue;
    // A list with count 0 still gets one byte, so that its pointer is not null.
    buffers[i].assign(size ? size : 1, 0);
    pointers[i] = buffers[i].data();
  }
  // The request repeats the counts behind the kind, 13 words in all, matching the sizes for which
  // the buffers were allocated.
  std::uint32_t request[13] = {kind};
  std::memcpy(request + 1, counts, sizeof counts);
  if (e.capabilityLists(handle, kTimeoutMs, request, pointers, f.extendedArrays ? 1 : 0, f.longRouteEntries ? 1 : 0) != 0)
    return false;
  for (std::uint32_t r = 0; r < counts[3]; ++r) store.routes24.push_back(ParseRoute(buffers[3].data() + 24 * r, 4));
  for (std::uint32_t r = 0; r < counts[9]; ++r) store.routes28.push_back(ParseRoute(buffers[9].data() + 28 * r, 5));
  return true;
}

// The fixed record, long or short: its route count (at most N) and entries.
bool FixedQuery(int handle, std::uint32_t kind, const MmrfFlags& f, CapabilityStore& store) {
  const MetaRfEntries& e = GetMetaRfEntries();
  std::vector<std::uint8_t> record(f.longForms ? metacore::kFixedCapabilityLongSize : metacore::kFixedCapabilityShortSize,
                                   0);
  const auto call = f.longForms ? e.fixedCapabilityLong : e.fixedCapabilityShort;
  if (call(handle, kTimeoutMs, &kind, record.data()) != 0) return false;
  store.routes24 = ParseFixedCapabilityRoutes(record.data(), record.size());
  return true;
}

// Both lists are emptied first, so a failed query leaves no routes from an earlier one in the
// store.
bool Fill(int handle, std::uint32_t kind, CapabilityStore& store) {
  store.routes24.clear();
  store.routes28.clear();
  const MmrfFlags f = QueryMmrfCapability();
  return f.countedQueries ? CountedQuery(handle, kind, f, store) : FixedQuery(handle, kind, f, store);
}

void RouteInfoOf(const CapabilityStore& store, AptRouteInfo& info) {
  info = QueryMmrfCapability().longRouteEntries ? store.routes28 : store.routes24;
}

}  // namespace

std::vector<AptRouteEntry> ParseFixedCapabilityRoutes(const std::uint8_t* record, std::size_t size) {
  // The record's size alone tells the layout: the long one has room for 300 routes, the short one
  // for 100. Any other size gives an empty list before a byte is read.
  const bool isLong = size == static_cast<std::size_t>(metacore::kFixedCapabilityLongSize);
  if (!isLong && size != static_cast<std::size_t>(metacore::kFixedCapabilityShortSize)) return {};
  const std::size_t n = isLong ? 300 : 100;
  std::size_t count = GetU16(record + 448);
  if (count > n) {
    MetaRfLog("fixed capability record: route count %zu taken as %zu", count, n);
    count = n;
  }
  std::vector<AptRouteEntry> routes;
  routes.reserve(count);
  // Entries start at byte 456 and take 24 bytes each, so entry 2 is read from byte 504. The limit
  // on count above keeps this within the record.
  for (std::size_t r = 0; r < count; ++r) routes.push_back(ParseRoute(record + 456 + 24 * r, 4));
  return routes;
}

MmrfFlags QueryMmrfCapability() {
  if (g_mmrf.done) return g_mmrf.flags;
  const MetaRfEntries& e = GetMetaRfEntries();
  // Not remembered, so a call made after the entries are loaded still asks the target.
  if (!e.loaded) return {};
  // Set before the calls below, so that a failure in either of them also counts as the answer and
  // later callers get default flags without another query.
  g_mmrf.done = true;
  if (e.isSupported(g_nAptMetaHandle.load(), kTimeoutMs, "META_MMRf_GetRfCapability_r") != 0) return {};
  std::uint8_t record[metacore::kMultiRatCapabilitySize] = {};
  const std::uint32_t request[2] = {4, 292};
  if (e.multiRatCapability(0, kTimeoutMs, request, 8, record, sizeof record) != 0) return {};
  MmrfFlags& f = g_mmrf.flags;
  // Bits 0 and 8 must both be set; a word of 0x001 or 0x100 is not enough.
  f.caConfigReadable = (GetU32(record + 44) & 0x101u) == 0x101u;
  f.longForms = GetU32(record + 212) & 1u;
  f.countedQueries = GetU32(record + 220) & 1u;
  f.extendedArrays = GetU32(record + 264) & 1u;
  f.longRouteEntries = GetU32(record + 268) & 1u;
  return f;
}

CLteCapability& CLteCapability::GetInstance() {
  static CLteCapability store;
  return store;
}

// Passes three stages, each remembered on its own with a negative value for not yet asked: the
// support query, the capability record and the route lists. A stage that failed is not tried
// again, whereas missing library entries are not remembered. The record's content is not used
// here, only whether it could be read.
bool CLteCapability::QueryRfCapability(int handle) {
  if (filled_ >= 0) return filled_ == 1;
  const MetaRfEntries& e = GetMetaRfEntries();
  if (!e.loaded) return false;
  if (supported_ < 0) supported_ = e.isSupported(handle, kTimeoutMs, "META_ERf_GetRfCapability_r") == 0 ? 1 : 0;
  if (supported_ == 0) return false;
  if (recordRead_ < 0) {
    std::uint8_t record[metacore::kLteCapabilitySize] = {};
    const std::uint32_t request[2] = {56, 260};
    recordRead_ = e.lteCapability(handle, kTimeoutMs, request, 8, record, sizeof record) == 0 ? 1 : 0;
  }
  if (recordRead_ == 0) return false;
  filled_ = 0;
  filled_ = Fill(handle, 0, store_) ? 1 : 0;
  return filled_ == 1;
}

bool CLteCapability::GetSupportTrxRouteCaConfigV7(int handle, AptRouteInfo& info) {
  if (!QueryRfCapability(handle)) return false;
  RouteInfoOf(store_, info);
  return true;
}

CNrCapability& CNrCapability::GetInstance() {
  static CNrCapability store;
  return store;
}

bool CNrCapability::QueryCaConfig() {
  if (caConfig_ >= 0) return caConfig_ == 1;
  const MetaRfEntries& e = GetMetaRfEntries();
  if (!e.loaded) return false;
  // Stored ahead of the checks, so each early return below leaves a remembered no.
  caConfig_ = 0;
  if (!QueryMmrfCapability().caConfigReadable) return false;
  std::uint8_t record[metacore::kNrCaConfigSize] = {};
  const std::uint32_t request[2] = {0, 108};
  if (e.nrCaConfig(0, kTimeoutMs, request, 8, record, sizeof record) != 0) return false;
  const std::uint32_t word = GetU32(record + 12);
  // Bit 0 must be set and the eight bits from bit 2 up must hold exactly 1. The word 5 passes (5
  // >> 2 is 1), while 1 gives 0 and 9 gives 2, and both are turned down.
  caConfig_ = (word & 1u) && ((word >> 2) & 0xFFu) == 1 ? 1 : 0;
  return caConfig_ == 1;
}

// The CA configuration has to allow it before the route lists are read; the lists are then read
// once and the outcome is kept.
bool CNrCapability::QueryCaConfigTable() {
  MetaRfLog("CNrCapability::QueryCaConfigTable");
  if (!QueryCaConfig()) return false;
  if (filled_ >= 0) return filled_ == 1;
  filled_ = 0;
  filled_ = Fill(0, 1, store_) ? 1 : 0;
  return filled_ == 1;
}

bool CNrCapability::GetSupportTrxRouteCaConfigV7(AptRouteInfo& info) {
  MetaRfLog("CNrCapability::GetSupportTrxRouteCaConfigV7");
  if (!QueryCaConfigTable()) return false;
  RouteInfoOf(store_, info);
  return true;
}

// Puts fresh objects into the existing singletons, so references to them stay valid and the next
// query goes to the target again.
void ResetRfCapabilityCaches() {
  g_mmrf = MmrfCache{};
  CLteCapability::GetInstance() = CLteCapability();
  CNrCapability::GetInstance() = CNrCapability();
}
