/*
 * Simulates the RF calibration side of a module: it keeps calibration blocks per RAT, route and
 * bandwidth slot, and answers capability, block count, read and write requests as raw byte
 * records. The constructor builds the route lists from the band tables and seeds store_ from them;
 * reads serialize store_, and AptSend replaces whole slots in it. Requests find routes through
 * routes(), so the sparse setting hides routes without dropping their blocks. The list calls
 * refuse counts or sizes that do not match, so a caller asks for the counts first. The malform
 * setting and the forced L1 values change replies.
 */
#include "sim/meta_rf_model.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "metacore/meta_frame.h"

namespace sim {

namespace {

using metacore::GetU16;
using metacore::GetU32;
using metacore::PutU16;
using metacore::PutU32;

// The module's calibrated bands: band number, its route ids, its bandwidth
// slots.
struct BandRoutes {
  std::uint16_t band;
  std::vector<std::uint16_t> ids;
  // How many leading values of the RAT's bandwidth table the routes of this band get. It must not
  // exceed that table's length, because MakeRoutes copies that many without a check.
  int slots;
};

// The ids of all LTE bands together cover 0 to 105, each used once. Keep them unique: Find stops
// at the first match, and the store has one entry per RAT, id and slot.
const std::vector<BandRoutes>& LteBands() {
  static const std::vector<BandRoutes> bands = {
      {1, {0, 28, 52, 56, 57, 70, 89, 98, 101, 103, 105}, 2}, {2, {2, 36, 69}, 1},
      {3, {3, 32, 58, 64, 65, 74, 93, 94, 100, 102}, 2},     {4, {4, 46, 55, 62, 77, 97, 99}, 1},
      {5, {5, 48, 86}, 2},                                    {7, {7, 45, 51, 87, 90, 91, 92}, 2},
      {8, {8, 54, 88}, 1},                                    {12, {13, 39, 66}, 1},
      {13, {15, 40, 72}, 1},                                  {14, {18, 44, 73}, 1},
      {17, {20}, 1},                                          {18, {21, 53, 79}, 1},
      {19, {22, 42, 82}, 1},                                  {20, {24, 34, 59}, 1},
      {25, {25, 49, 84}, 1},                                  {26, {26, 33, 76}, 1},
      {28, {27, 29, 63}, 1},                                  {30, {1, 47, 80}, 1},
      {34, {6}, 1},                                           {38, {10, 30, 60, 95}, 2},
      {39, {11, 38, 78}, 2},                                  {40, {12, 35, 85}, 2},
      {41, {14, 31, 37, 50, 61, 68, 75, 96}, 2},              {42, {16, 43, 71}, 2},
      {43, {19}, 1},                                          {48, {23, 41, 83}, 2},
      {66, {9, 67, 81, 104}, 2},                              {71, {17}, 1},
  };
  return bands;
}

// NR ids cover 0 to 54 and overlap the LTE ones, so an id means nothing without its RAT; that is
// why store keys begin with the RAT.
const std::vector<BandRoutes>& NrBands() {
  static const std::vector<BandRoutes> bands = {
      {1, {0, 22, 43, 48}, 2},  {2, {2, 30}, 1},          {3, {3, 24, 44, 49}, 2}, {5, {4, 29, 45}, 1},
      {7, {5}, 2},              {8, {6, 32, 47}, 1},      {20, {14, 42}, 1},       {25, {17}, 2},
      {28, {18, 19, 39}, 2},    {30, {1}, 1},             {38, {8, 21, 33, 50}, 2}, {40, {9}, 3},
      {41, {10, 27, 28, 34, 37, 51}, 3}, {48, {12, 41}, 3}, {66, {7, 36, 46}, 2},   {71, {11, 38}, 1},
      {77, {13, 23, 26, 40, 52}, 3},     {78, {15, 20, 31, 35, 53}, 3},             {79, {16, 25, 54}, 2},
  };
  return bands;
}

// The bands kept by the sparse route list.
constexpr std::uint16_t kSparseLte[] = {1, 7, 66};
constexpr std::uint16_t kSparseNr[] = {1, 41, 79};

// Flattens the band table into one route per id. A null keep list takes every band; otherwise only
// bands found in it survive, which leaves 22 of 106 LTE routes and 13 of 55 NR routes.
std::vector<MetaRoute> MakeRoutes(const std::vector<BandRoutes>& bands, const std::uint32_t* values,
                                  const std::uint16_t* keep, std::size_t keepCount) {
  std::vector<MetaRoute> routes;
  for (const BandRoutes& b : bands) {
    if (keep && std::find(keep, keep + keepCount, b.band) == keep + keepCount) continue;
    for (std::uint16_t id : b.ids) routes.push_back({id, b.band, std::vector<std::uint32_t>(values, values + b.slots)});
  }
  // The tables are grouped by band, while replies list routes by ascending id. In a sparse list
  // the ids have gaps, so a position there is not a route id.
  std::sort(routes.begin(), routes.end(), [](const MetaRoute& a, const MetaRoute& b) { return a.id < b.id; });
  return routes;
}

// The position in these arrays is the slot number. A one-slot LTE band has just 10000, and a
// three-slot NR band has 20000, 50000 and 100000 as slots 0, 1 and 2.
constexpr std::uint32_t kLteBandwidths[] = {10000, 20000};
constexpr std::uint32_t kNrBandwidths[] = {20000, 50000, 100000};

// A 24- or 28-byte route entry: u16 0, u16 route id, u16 bandwidth count,
// u16 0, then four or five u32 bandwidths.
void PutRoute(std::uint8_t* p, const MetaRoute& r, int slots) {
  // The two zero fields are not written here, so the caller must hand in zeroed memory.
  PutU16(p + 2, r.id);
  PutU16(p + 4, static_cast<std::uint16_t>(std::min<std::size_t>(r.bandwidths.size(), 5)));
  for (int s = 0; s < slots && s < static_cast<int>(r.bandwidths.size()); ++s) PutU32(p + 8 + 4 * s, r.bandwidths[s]);
}

// Turns the bandwidth value used in requests into the slot number used in store keys. The result
// is -1 when the route lacks that bandwidth, for example 50000 on any LTE route.
int SlotOf(const MetaRoute& r, std::uint32_t bandwidth) {
  for (std::size_t s = 0; s < r.bandwidths.size(); ++s)
    if (r.bandwidths[s] == bandwidth) return static_cast<int>(s);
  return -1;
}

// FNV-1a step: xor the byte in, then multiply, with unsigned wraparound. Passing the previous
// result as h chains several buffers into one hash.
std::uint32_t Fnv(std::uint32_t h, const std::uint8_t* p, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i) h = (h ^ p[i]) * 16777619u;
  return h;
}

}  // namespace

// An unknown name gives nullopt, which differs from "off", a valid name that maps to kNone.
std::optional<MetaMalform> MetaMalformByName(const std::string& name) {
  static const std::map<std::string, MetaMalform> kinds = {
      {"off", MetaMalform::kNone},           {"badbw", MetaMalform::kBadBandwidth},
      {"badroute", MetaMalform::kBadRoute},  {"fiveblocks", MetaMalform::kFiveBlocks},
      {"overflow", MetaMalform::kOverflow},  {"hugecounts", MetaMalform::kHugeCounts},
      {"fixedcount", MetaMalform::kFixedCount}, {"nonul", MetaMalform::kNoNul}};
  auto it = kinds.find(name);
  if (it == kinds.end()) return std::nullopt;
  return it->second;
}

MetaRfModel::MetaRfModel()
    : lte_(MakeRoutes(LteBands(), kLteBandwidths, nullptr, 0)),
      nr_(MakeRoutes(NrBands(), kNrBandwidths, nullptr, 0)),
      lteSparse_(MakeRoutes(LteBands(), kLteBandwidths, kSparseLte, std::size(kSparseLte))),
      nrSparse_(MakeRoutes(NrBands(), kNrBandwidths, kSparseNr, std::size(kSparseNr))) {
  // Every slot starts with 1 to 4 blocks, varied by route and slot.
  for (std::uint32_t rat : {0u, 1u})
    for (const MetaRoute& r : rat == 0 ? lte_ : nr_)
      for (int s = 0; s < static_cast<int>(r.bandwidths.size()); ++s) {
        // For LTE route 3, slot 1 this is 1 + (21 + 3 + 0) % 4 = 1 block; the same numbers on NR
        // give 1 + 25 % 4 = 2.
        const int n = 1 + (r.id * 7 + s * 3 + static_cast<int>(rat)) % 4;
        auto& blocks = store_[{rat, r.id, s}];
        for (int k = 0; k < n; ++k) blocks.push_back(MakeBlock(rat, r, s, k));
      }
}

// The list that requests currently see. RAT 0 is LTE and every other value falls to NR, so callers
// that must reject other RATs check before calling.
const std::vector<MetaRoute>& MetaRfModel::routes(std::uint32_t rat) const {
  if (rat == 0) return sparse_ ? lteSparse_ : lte_;
  return sparse_ ? nrSparse_ : nr_;
}

// Searches just the visible list, so with sparse_ set a hidden route gives null even though its
// blocks are still in store_. The pointer refers into the model's own route list.
const MetaRoute* MetaRfModel::Find(std::uint32_t rat, std::uint16_t id) const {
  for (const MetaRoute& r : routes(rat))
    if (r.id == id) return &r;
  return nullptr;
}

// A name must be one of these three and must not be listed in unsupported; listing any other name
// there has no effect.
bool MetaRfModel::Supports(const std::string& name) const {
  const bool known = name == "META_ERf_GetRfCapability_r" || name == "META_MMRf_GetRfCapability_r" ||
                     name == "META_MMRf_EN_ContRx_V7_r";
  return known && !unsupported.count(name);
}

MetaBytes MetaRfModel::MakeBlock(std::uint32_t rat, const MetaRoute& route, int slot, int index) {
  // The band, the targets 1.5, 2.0 and 2.5 (in 1/32), mode bytes 0 to 2, and
  // a pattern elsewhere that tells RAT, route, slot and block apart.
  // Only the per-block parts (per-block data, parts P and R) differ between
  // the blocks of a slot; the rest is the slot's.
  auto perBlock = [](std::size_t i) {
    // These ranges leave out the mode bytes at 156, 254 and 352 and the slot-wide fields, so
    // blocks of one slot agree there whatever their index.
    return (i >= 92 && i < 156) || (i >= 158 && i < 190) || (i >= 206 && i < 238) || (i >= 256 && i < 288) ||
           (i >= 304 && i < 336) || (i >= 354 && i < 386) || (i >= 402 && i < 434);
  };
  MetaBytes b(kBlockSize);
  for (std::size_t i = 0; i < kBlockSize; ++i)
    b[i] = static_cast<std::uint8_t>(route.id * 131 + slot * 17 + (perBlock(i) ? index * 29 : 0) + i * 7 + rat * 53 +
                                     (i >> 3));
  // The real fields go in after the pattern loop, which has already written every byte; done
  // earlier, they would be lost.
  PutU16(b.data(), route.band);
  PutU16(b.data() + 86, 48);
  PutU16(b.data() + 88, 64);
  PutU16(b.data() + 90, 80);
  for (int m = 0; m < 3; ++m) b[156 + 98 * m] = static_cast<std::uint8_t>(m);
  // The bytes no field names are zero, as the workbench writes them.
  for (std::size_t unnamed : {5, 157, 255, 353, 450, 451}) b[unnamed] = 0;
  return b;
}

// Resizes a slot to exactly count blocks. It returns false and changes nothing for an unknown
// route, a slot the route lacks or a negative count.
bool MetaRfModel::SetBlockCount(std::uint32_t rat, std::uint16_t id, int slot, int count) {
  // Takes the full list instead of routes(), so a slot can be resized while the sparse list hides
  // its route.
  const std::vector<MetaRoute>& all = rat == 0 ? lte_ : nr_;
  auto route = std::find_if(all.begin(), all.end(), [id](const MetaRoute& r) { return r.id == id; });
  if (route == all.end() || slot < 0 || slot >= static_cast<int>(route->bandwidths.size()) || count < 0) return false;
  auto& blocks = store_[{rat, id, slot}];
  while (static_cast<int>(blocks.size()) > count) blocks.pop_back();
  // Growth appends generated blocks whose index is their position. Blocks already there stay as
  // they are, including those written by AptSend.
  while (static_cast<int>(blocks.size()) < count)
    blocks.push_back(MakeBlock(rat, *route, slot, static_cast<int>(blocks.size())));
  return true;
}

// An unknown key counts as 0 blocks. The block info replies rely on this, since they ask for four
// or five slots even on routes that have one.
std::size_t MetaRfModel::BlockCount(std::uint32_t rat, std::uint16_t id, int slot) const {
  auto it = store_.find({rat, id, slot});
  return it == store_.end() ? 0 : it->second.size();
}

MetaBytes MetaRfModel::MultiRatCapability() const {
  MetaBytes rec(304);
  // The filler wraps at 256, so byte 96 is 0 again. The flag words below must be written after it.
  for (std::size_t i = 0; i < rec.size(); ++i) rec[i] = static_cast<std::uint8_t>(0xA0 + i);  // filler
  PutU32(rec.data() + 44, flags.w44);
  PutU32(rec.data() + 212, flags.w212);
  PutU32(rec.data() + 220, flags.w220);
  PutU32(rec.data() + 264, flags.w264);
  PutU32(rec.data() + 268, flags.w268);
  return rec;
}

MetaBytes MetaRfModel::LteCapability() const {
  MetaBytes rec(328);
  for (std::size_t i = 0; i < rec.size(); ++i) rec[i] = static_cast<std::uint8_t>(0x30 + 3 * i);
  return rec;
}

// Byte 12 holds the configurable caWord; the rest is filler that depends on the position alone.
MetaBytes MetaRfModel::NrCaConfig() const {
  MetaBytes rec(120);
  for (std::size_t i = 0; i < rec.size(); ++i) rec[i] = static_cast<std::uint8_t>(0x60 + i);
  PutU32(rec.data() + 12, caWord);
  return rec;
}

// Entries 3 and 9 are the lengths of the two route lists, and the others are fixed.
// CapabilityLists expects buffer sizes that agree with such counts.
std::array<std::uint32_t, 12> MetaRfModel::CapabilityCounts(std::uint32_t kind) const {
  const auto n = static_cast<std::uint32_t>(routes(kind).size());
  std::array<std::uint32_t, 12> counts{1, 2, 1, n, 3, 2, 1, 1, 1, n, 1, 1};
  // At 24 bytes an entry this count needs 0x180000000 bytes, which no longer fits in 32 bits.
  if (malform == MetaMalform::kHugeCounts) counts[3] = counts[9] = 0x10000000u;
  return counts;
}

// Builds twelve buffers back to back in out. Sizes are checked against the counts the caller
// passes, not against CapabilityCounts. Result 2 means a refusal, and out is then untouched
// because it is cleared only after all checks.
int MetaRfModel::CapabilityLists(std::uint32_t kind, const std::array<std::uint32_t, 12>& counts,
                                 const std::array<std::uint32_t, 12>& sizes, bool extended, MetaBytes& out) const {
  // Bytes per entry of each list; 0 marks the four lists whose size does not depend on a count.
  // The 64-bit type keeps entry size times count from wrapping, so a huge count cannot match a
  // small size.
  static constexpr std::uint64_t kEntry[12] = {4, 12, 12, 24, 4, 10, 0, 0, 6, 28, 0, 0};
  std::uint64_t total = 0;
  for (int i = 0; i < 12; ++i) {
    std::uint64_t expected = kEntry[i] * counts[i];
    // Lists 6 and 7 are 610 bytes each, except for the extended LTE form, where they are empty.
    // Lists 10 and 11 exist just in the extended form.
    if (i == 6 || i == 7) expected = extended && kind == 0 ? 0 : 610;
    if (i == 10 || i == 11) expected = extended ? 1108 : 0;
    if (sizes[i] != expected) return 2;  // a buffer sized otherwise than its count
    total += sizes[i];
  }
  // Limits the reply to 512 KiB before anything is allocated.
  if (total > 512 * 1024) return 2;
  out.clear();
  const auto& rs = routes(kind);
  for (int i = 0; i < 12; ++i) {
    MetaBytes buf(sizes[i], 0);
    for (std::size_t k = 0; k < buf.size(); ++k) buf[k] = static_cast<std::uint8_t>(i * 11 + k);  // filler
    const int entry = i == 3 ? 24 : i == 9 ? 28 : 0;
    if (entry) {
      // Route lists drop the filler first, since PutRoute leaves some fields unwritten.
      std::fill(buf.begin(), buf.end(), 0);
      // Stops at the shorter of the route list and the buffer. A smaller count cuts the list, and
      // a larger one leaves zero entries at its end.
      for (std::size_t k = 0; k < rs.size() && (k + 1) * entry <= buf.size(); ++k)
        PutRoute(buf.data() + k * entry, rs[k], entry == 24 ? 4 : 5);
    }
    out.insert(out.end(), buf.begin(), buf.end());
  }
  return 0;
}

// Fixed-size form of the route list: the count is at 448 and the 24-byte entries start at 456.
// With 100 entries and the full LTE list, the first 100 of 106 routes are written.
MetaBytes MetaRfModel::FixedCapability(std::uint32_t kind, int entries) const {
  MetaBytes rec(entries == 300 ? 14880 : 6080, 0);
  const auto& rs = routes(kind);
  const std::size_t n = std::min<std::size_t>(rs.size(), static_cast<std::size_t>(entries));
  // With kFixedCount the reported count exceeds the array capacity, 307 for 300 entries, while the
  // entries written stay at n.
  const std::size_t count = malform == MetaMalform::kFixedCount ? entries + 7 : n;
  PutU16(rec.data() + 448, static_cast<std::uint16_t>(count));
  for (std::size_t k = 0; k < n; ++k) PutRoute(rec.data() + 456 + 24 * k, rs[k], 4);
  return rec;
}

std::array<std::uint32_t, 3> MetaRfModel::BlockInfoCounts(std::uint32_t rat) const {
  const auto n = static_cast<std::uint32_t>(routes(rat).size());
  return {1, 2, malform == MetaMalform::kHugeCounts ? 0x10000000u : n};
}

int MetaRfModel::BlockInfoLists(std::uint32_t rat, std::uint32_t count1, std::uint32_t count2, std::uint32_t count3,
                                int entrySize, MetaBytes& out) const {
  const auto expected = BlockInfoCounts(rat);
  // The third count is compared with the real route count, not with expected[2]. Under
  // kHugeCounts, a caller that passes back the advertised count is therefore refused.
  if (count1 != expected[0] || count2 != expected[1] || count3 != routes(rat).size()) return 2;
  // The first two lists are 4-byte entries of constant filler, 12 bytes in all for counts 1 and 2.
  out.assign(4 * count1 + 4 * count2, 0x5A);
  const auto& rs = routes(rat);
  for (const MetaRoute& r : rs) {
    MetaBytes e(static_cast<std::size_t>(entrySize), 0);
    PutU16(e.data(), r.id);
    // A 20-byte entry has five block counts from byte 10 and any other size has four from byte 8,
    // so entrySize must be at least 16.
    const int slots = entrySize == 20 ? 5 : 4;
    const int at = entrySize == 20 ? 10 : 8;
    for (int u = 1; u < at / 2; ++u) PutU16(e.data() + 2 * u, static_cast<std::uint16_t>(0x1100 + u));  // filler
    for (int s = 0; s < slots; ++s)
      PutU16(e.data() + at + 2 * s, static_cast<std::uint16_t>(BlockCount(rat, r.id, s)));
    out.insert(out.end(), e.begin(), e.end());
  }
  return 0;
}

MetaBytes MetaRfModel::BlockInfoFixed(std::uint32_t rat, int entries) const {
  // The third list closes the record in both forms: 2406 + 300 * 16 = 7206 and 806 + 100 * 16 =
  // 2406.
  const std::size_t list3 = entries == 300 ? 2406 : 806;
  MetaBytes rec(entries == 300 ? 7206 : 2406, 0);
  const auto& rs = routes(rat);
  const std::size_t n = std::min<std::size_t>(rs.size(), static_cast<std::size_t>(entries));
  PutU16(rec.data(), 1);
  PutU16(rec.data() + 2, 2);
  PutU16(rec.data() + 4, static_cast<std::uint16_t>(malform == MetaMalform::kFixedCount ? entries + 7 : n));
  for (std::size_t k = 0; k < n; ++k) {
    std::uint8_t* e = rec.data() + list3 + 16 * k;
    PutU16(e, rs[k].id);  // route id, count 0, u16, count 1, u16, count 2, u16, count 3
    for (int s = 0; s < 4; ++s) {
      PutU16(e + 2 + 4 * s, static_cast<std::uint16_t>(BlockCount(rat, rs[k].id, s)));
      if (s < 3) PutU16(e + 4 + 4 * s, static_cast<std::uint16_t>(0x2200 + s));
    }
  }
  return rec;
}

// Summarizes a read request without checking it fully. A request that is too short gives a default
// note. The entry count is kept as sent, but the sum stops at kMaxEntries so that it stays inside
// the request.
MetaRfModel::TransferNote MetaRfModel::NoteReceive(const MetaBytes& request) {
  TransferNote note;
  if (request.size() < 1344) return note;
  note.rat = GetU32(request.data());
  note.entries = request[6];
  for (std::size_t i = 0; i < std::min<std::size_t>(note.entries, kMaxEntries); ++i)
    note.blocks += GetU16(request.data() + 264 + 8 * i);
  return note;
}

MetaRfModel::TransferNote MetaRfModel::NoteSend(const MetaBytes& request) {
  TransferNote note;
  if (request.size() < 178096) return note;
  note.rat = GetU32(request.data());
  note.final = request[4];
  note.entries = GetU16(request.data() + 10);
  // Here the block count is the third field of an entry, after the 4-byte bandwidth; in a read
  // request it is the first.
  for (std::size_t i = 0; i < std::min<std::size_t>(note.entries, kMaxEntries); ++i)
    note.blocks += GetU16(request.data() + 276 + 8 * i + 4);
  return note;
}

// Answers a read request. Code 2 means a request of the wrong shape and kRefused one the model
// cannot serve; resp is untouched in both cases. A good reply has the entry count at 198, entries
// from 456 and the blocks of all entries in one run from 117256.
int MetaRfModel::AptReceive(const MetaBytes& request, MetaBytes& resp) const {
  constexpr int kRefused = 12;  // the library's "target reported a failure"
  if (request.size() != 1344) return 2;
  const std::uint32_t rat = GetU32(request.data());
  const std::size_t n = request[6];
  if (rat > 1 || n > kMaxEntries) return 2;
  struct Confirmed {
    std::uint16_t count, id;
    std::uint32_t bandwidth;
    const std::vector<MetaBytes>* blocks;
  };
  std::vector<Confirmed> confirmed;
  std::size_t total = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const std::uint8_t* e = request.data() + 264 + 8 * i;
    const std::uint16_t id = GetU16(e + 2);
    const std::uint32_t bandwidth = GetU32(e + 4);
    const MetaRoute* route = Find(rat, id);
    const int slot = route ? SlotOf(*route, bandwidth) : -1;
    if (slot < 0) return kRefused;  // an entry the store does not know
    auto it = store_.find({rat, id, slot});
    // Static, because confirmed keeps a pointer to the chosen vector after this loop pass ends.
    static const std::vector<MetaBytes> kNone;
    const std::vector<MetaBytes>& blocks = it == store_.end() ? kNone : it->second;
    total += blocks.size();
    confirmed.push_back({static_cast<std::uint16_t>(blocks.size()), id, bandwidth, &blocks});
  }
  // Uses the real block counts, so the limit is settled before the reply is allocated.
  if (total > kMaxBlocks) return kRefused;
  resp.assign(178276, 0);
  std::size_t at = 0;
  for (std::size_t i = 0; i < confirmed.size(); ++i) {
    Confirmed c = confirmed[i];
    std::uint16_t count = c.count;
    // A wrong route or bandwidth comes last, after entries that are right;
    // five blocks come first.
    const bool last = i + 1 == confirmed.size();
    if (last && malform == MetaMalform::kBadBandwidth) c.bandwidth += 1;
    if (last && malform == MetaMalform::kBadRoute) c.id = 299;
    if (i == 0 && malform == MetaMalform::kFiveBlocks) count = 5;
    std::uint8_t* e = resp.data() + 456 + 8 * i;
    PutU16(e, count);
    PutU16(e + 2, c.id);
    PutU32(e + 4, c.bandwidth);
    // With kFiveBlocks a shorter slot repeats its last block, or sends zero blocks if it is empty.
    // The test on at is still needed because the forced count was not part of total.
    for (std::uint16_t k = 0; k < count && at < kMaxBlocks; ++k, ++at) {
      const MetaBytes& b = k < c.blocks->size() ? (*c.blocks)[k] : (c.blocks->empty() ? MetaBytes(kBlockSize) : c.blocks->back());
      std::memcpy(resp.data() + 117256 + kBlockSize * at, b.data(), kBlockSize);
    }
  }
  resp[0] = static_cast<std::uint8_t>(receiveL1.value_or(1));
  const std::size_t count = malform == MetaMalform::kOverflow ? kMaxEntries + 1 : confirmed.size();
  PutU16(resp.data() + 198, static_cast<std::uint16_t>(count));
  // The first entry then claims 200 blocks, while the blocks written stay as they were.
  if (malform == MetaMalform::kOverflow && !confirmed.empty()) PutU16(resp.data() + 456, 200);
  return 0;
}

// Replaces slots from a write request. Only a wrong size gives code 2; other refusals return 0
// with status byte 0 and a text at 129, so callers must read the reply as well.
int MetaRfModel::AptSend(const MetaBytes& request, MetaBytes& resp) {
  if (request.size() != 178096) return 2;
  resp.assign(196, 0);
  auto fail = [&resp](const std::string& why) {
    resp[0] = 0;
    // At most 66 characters are copied, so the last one lands on byte 194 and byte 195 stays 0 as
    // the terminator.
    std::memcpy(resp.data() + 129, why.c_str(), std::min<std::size_t>(why.size(), 66));
    return 0;
  };
  // Fills the text up to the end of the reply without a terminator. It returns before the request
  // is parsed, so the store does not change.
  if (malform == MetaMalform::kNoNul) {
    std::memset(resp.data() + 129, 'X', 196 - 129);
    return 0;
  }
  const std::uint32_t rat = GetU32(request.data());
  const std::uint16_t n = GetU16(request.data() + 10);
  if (rat > 1) return fail("unknown RAT");
  if (n > kMaxEntries) return fail("too many entries");
  // Checked whole first: a refused request changes nothing.
  std::vector<std::pair<SlotKey, std::vector<MetaBytes>>> updates;
  std::size_t at = 0;
  for (std::uint16_t i = 0; i < n; ++i) {
    const std::uint8_t* e = request.data() + 276 + 8 * i;
    const std::uint32_t bandwidth = GetU32(e);
    const std::uint16_t count = GetU16(e + 4), id = GetU16(e + 6);
    const MetaRoute* route = Find(rat, id);
    if (!route) return fail("unknown route " + std::to_string(id));
    const int slot = SlotOf(*route, bandwidth);
    if (slot < 0) return fail("route " + std::to_string(id) + " has no bandwidth " + std::to_string(bandwidth));
    // Checked before the copy, so that the block reads stay within the request.
    if (at + count > kMaxBlocks) return fail("too many blocks");
    std::vector<MetaBytes> blocks;
    for (int k = 0; k < count; ++k, ++at) {
      const std::uint8_t* b = request.data() + 117076 + kBlockSize * at;
      blocks.emplace_back(b, b + kBlockSize);
    }
    // An entry with count 0 empties its slot. If a slot appears twice, the later entry wins, since
    // updates are applied in order.
    updates.emplace_back(SlotKey{rat, id, slot}, std::move(blocks));
  }
  // A forced status of 0 comes before the commit, so the store keeps its old blocks; any other
  // forced value is reported after storing.
  if (sendL1 && *sendL1 == 0) return fail("L1 status forced");
  for (auto& [key, blocks] : updates) store_[key] = std::move(blocks);
  resp[0] = static_cast<std::uint8_t>(sendL1.value_or(1));
  return 0;
}

// Hashes the blocks of one RAT in store order. Keys are not hashed, and routes hidden by the
// sparse list are included.
std::uint32_t MetaRfModel::StoreChecksum(std::uint32_t rat) const {
  std::uint32_t h = 2166136261u;
  for (const auto& [key, blocks] : store_) {
    if (std::get<0>(key) != rat) continue;
    for (const MetaBytes& b : blocks) h = Fnv(h, b.data(), b.size());
  }
  return h;
}

// Gives the three targets of the slot's first block, so a freshly seeded slot reads "48 64 80". An
// unknown slot gives nullopt and an empty one "none".
std::optional<std::string> MetaRfModel::SlotTargets(std::uint32_t rat, std::uint16_t route, int slot) const {
  auto it = store_.find({rat, route, slot});
  if (it == store_.end()) return std::nullopt;
  if (it->second.empty()) return std::string("none");
  const std::uint8_t* b = it->second.front().data();
  std::string out;
  for (int m = 0; m < 3; ++m) {
    if (m) out += ' ';
    out += std::to_string(static_cast<std::int16_t>(GetU16(b + 86 + 2 * m)));
  }
  return out;
}

// A record that is not 84 bytes long is reported as "none".
std::string MetaRfModel::DescribePushTx() const {
  std::string out = std::string("pushtx ") + (pushTxOn ? "on" : "off");
  if (lastPushTx.size() != 84) return out + " none";
  const std::uint8_t* p = lastPushTx.data();
  // Collects the bytes the text does not print, so "unused=set" shows that a caller wrote outside
  // the printed fields.
  bool restZero = p[1] == 0 && p[2] == 0 && p[3] == 0 && p[5] == 0 && p[21] == 0 && p[23] == 0;
  for (int i = 26; i < 84; ++i) restZero = restZero && p[i] == 0;
  char text[400];
  std::snprintf(text, sizeof text,
                " c0=%u c4=%u band=%u fdd=%u tddcfg=%u tddsf=%u freq=%u pcell=%d bw=%u vrbstart=%u vrblen=%u mod=%u "
                "power=%d ns=%u c22=%u route=%d unused=%s",
                p[0], p[4], p[6], p[7], p[8], p[9], GetU16(p + 10), static_cast<std::int16_t>(GetU16(p + 12)), p[14],
                p[15], p[16], p[17], static_cast<std::int16_t>(GetU16(p + 18)), p[20], p[22],
                static_cast<std::int16_t>(GetU16(p + 24)), restZero ? "0" : "set");
  return out + text;
}

std::string MetaRfModel::DescribeContinuousRx() const {
  std::string out = std::string("contrx ") + (continuousRxOn ? "on" : "off");
  if (lastContinuousRx.size() != 40) return out + " none";
  const std::uint8_t* p = lastContinuousRx.data();
  char text[400];
  std::snprintf(text, sizeof text,
                " zero=%d pmode=%d bw=%d band=%u route=%u single=%u pad=%u,%u,%u path=%d fixed=", 
                static_cast<std::int32_t>(GetU32(p)), static_cast<std::int32_t>(GetU32(p + 4)),
                static_cast<std::int32_t>(GetU32(p + 8)), GetU16(p + 12), GetU16(p + 14), p[16], p[17], p[18], p[19],
                static_cast<std::int32_t>(GetU32(p + 20)));
  // Must be appended before text is used again for the frequency below.
  out += text;
  for (int i = 24; i < 36; ++i) {
    char hex[4];
    std::snprintf(hex, sizeof hex, "%02x", p[i]);
    out += hex;
  }
  std::snprintf(text, sizeof text, " freq=%d", static_cast<std::int32_t>(GetU32(p + 36)));
  return out + text;
}

}  // namespace sim
