#include "sim/meta_rf_model.h"

#include <algorithm>
#include <cstring>

#include "metacore/meta_frame.h"

namespace sim {

namespace {

using metacore::GetU16;
using metacore::GetU32;
using metacore::PutU16;
using metacore::PutU32;

// A 24- or 28-byte route entry: u16 band, u16 route id, u16 bandwidth count,
// u16 0, then four or five u32 bandwidths.
void PutRoute(std::uint8_t* p, const MetaRoute& r, int slots) {
  PutU16(p, r.band);
  PutU16(p + 2, r.id);
  PutU16(p + 4, static_cast<std::uint16_t>(std::min<std::size_t>(r.bandwidths.size(), slots)));
  for (int s = 0; s < slots && s < static_cast<int>(r.bandwidths.size()); ++s) PutU32(p + 8 + 4 * s, r.bandwidths[s]);
}

std::uint16_t BlocksOf(const MetaRoute& r, std::size_t slot) { return slot < r.blocks.size() ? r.blocks[slot] : 0; }

}  // namespace

MetaRfModel::MetaRfModel() {
  lte_ = {{1, 1, {5000, 10000, 15000, 20000}, {2, 1, 1, 1}},
          {3, 3, {5000, 10000, 20000}, {1, 1, 1}},
          {7, 7, {10000, 20000}, {1, 2}}};
  nr_ = {{41, 5041, {20000, 40000, 60000, 80000, 100000}, {1, 1, 2, 1}},
         {78, 5078, {20000, 50000, 100000}, {2, 1, 1}}};
}

const MetaRoute* MetaRfModel::Find(std::uint32_t rat, std::uint16_t id) const {
  for (const MetaRoute& r : routes(rat))
    if (r.id == id) return &r;
  return nullptr;
}

MetaBytes MetaRfModel::MultiRatCapability() const {
  MetaBytes rec(304, 0);
  PutU32(rec.data() + 44, 0x101);  // NR CA configuration readable
  PutU32(rec.data() + 212, 1);     // long fixed records
  PutU32(rec.data() + 220, 1);     // counted queries
  PutU32(rec.data() + 268, 1);     // 28-byte routes, 20-byte block-info entries
  return rec;
}

MetaBytes MetaRfModel::LteCapability() const {
  MetaBytes rec(328, 0);
  std::uint32_t bands = 0;
  for (const MetaRoute& r : lte_) bands |= 1u << (r.band - 1);
  PutU32(rec.data(), bands);
  return rec;
}

MetaBytes MetaRfModel::NrCaConfig() const {
  MetaBytes rec(120, 0);
  PutU32(rec.data() + 12, 1u | (1u << 2));  // readable, configuration kind 1
  return rec;
}

std::array<std::uint32_t, 12> MetaRfModel::CapabilityCounts(std::uint32_t kind) const {
  std::array<std::uint32_t, 12> counts{};
  const auto n = static_cast<std::uint32_t>(routes(kind).size());
  counts[0] = 1;
  counts[3] = n;
  counts[9] = n;
  return counts;
}

MetaBytes MetaRfModel::CapabilityLists(std::uint32_t kind, const std::array<std::uint32_t, 12>& sizes) const {
  MetaBytes out;
  for (int i = 0; i < 12; ++i) {
    MetaBytes buf(sizes[i], 0);
    const int entry = i == 3 ? 24 : i == 9 ? 28 : 0;
    if (entry) {
      const auto& rs = routes(kind);
      for (std::size_t k = 0; k < rs.size() && (k + 1) * entry <= buf.size(); ++k)
        PutRoute(buf.data() + k * entry, rs[k], entry == 24 ? 4 : 5);
    }
    out.insert(out.end(), buf.begin(), buf.end());
  }
  return out;
}

MetaBytes MetaRfModel::FixedCapability(std::uint32_t kind, int entries) const {
  MetaBytes rec(entries == 300 ? 14880 : 6080, 0);
  const auto& rs = routes(kind);
  PutU16(rec.data() + 448, static_cast<std::uint16_t>(rs.size()));
  for (std::size_t k = 0; k < rs.size(); ++k) PutRoute(rec.data() + 456 + 24 * k, rs[k], 4);
  return rec;
}

MetaBytes MetaRfModel::BlockInfoLists(std::uint32_t rat, std::uint32_t count1, std::uint32_t count2,
                                      std::uint32_t count3, int entrySize) const {
  MetaBytes out(4 * count1 + 4 * count2, 0);
  const auto& rs = routes(rat);
  for (std::uint32_t k = 0; k < count3; ++k) {
    MetaBytes e(static_cast<std::size_t>(entrySize), 0);
    if (k < rs.size()) {
      PutU16(e.data(), rs[k].id);
      const int slots = entrySize == 20 ? 5 : 4;
      const int at = entrySize == 20 ? 10 : 8;
      for (int s = 0; s < slots; ++s) PutU16(e.data() + at + 2 * s, BlocksOf(rs[k], static_cast<std::size_t>(s)));
    }
    out.insert(out.end(), e.begin(), e.end());
  }
  return out;
}

MetaBytes MetaRfModel::BlockInfoFixed(std::uint32_t rat, int entries) const {
  const std::size_t list3 = entries == 300 ? 2406 : 806;
  MetaBytes rec(entries == 300 ? 7206 : 2406, 0);
  const auto& rs = routes(rat);
  PutU16(rec.data() + 4, static_cast<std::uint16_t>(rs.size()));
  for (std::size_t k = 0; k < rs.size(); ++k) {
    std::uint8_t* e = rec.data() + list3 + 16 * k;
    PutU16(e, rs[k].id);  // route id, count 0, u16, count 1, u16, count 2, u16, count 3
    for (int s = 0; s < 4; ++s) PutU16(e + 2 + 4 * s, BlocksOf(rs[k], static_cast<std::size_t>(s)));
  }
  return rec;
}

MetaBytes MetaRfModel::Block(std::uint32_t rat, const MetaRoute& route, std::uint32_t bandwidth, int index) const {
  if (auto it = stored_.find({rat, route.id, bandwidth, index}); it != stored_.end()) return it->second;
  // A calibrated block: the band, target values 1.5, 1.25 and 1.0 dB, mode
  // bytes 0 to 2 and a pattern that tells route, slot and block apart.
  MetaBytes b(kBlockSize, 0);
  PutU16(b.data(), route.band);
  PutU16(b.data() + 86, 48);
  PutU16(b.data() + 88, 40);
  PutU16(b.data() + 90, 32);
  for (int m = 0; m < 3; ++m) b[156 + 98 * m] = static_cast<std::uint8_t>(m);
  for (std::size_t i = 92; i < 156; ++i) b[i] = static_cast<std::uint8_t>(route.id + index + i);
  return b;
}

MetaBytes MetaRfModel::AptReceive(const MetaBytes& request) const {
  MetaBytes resp(178276, 0);
  if (request.size() < 1344) return resp;
  const std::uint32_t rat = GetU32(request.data());
  const int n = std::min(request[6], std::uint8_t{135});
  std::size_t confirmed = 0, blocks = 0;
  for (int i = 0; i < n; ++i) {
    const std::uint8_t* e = request.data() + 264 + 8 * i;
    const std::uint16_t id = GetU16(e + 2);
    const std::uint32_t bandwidth = GetU32(e + 4);
    const MetaRoute* route = Find(rat, id);
    if (!route) continue;
    const auto slot = std::find(route->bandwidths.begin(), route->bandwidths.end(), bandwidth);
    if (slot == route->bandwidths.end()) continue;
    const std::uint16_t count = BlocksOf(*route, static_cast<std::size_t>(slot - route->bandwidths.begin()));
    if (blocks + count > kMaxBlocks) break;
    std::uint8_t* c = resp.data() + 456 + 8 * confirmed++;
    PutU16(c, count);
    PutU16(c + 2, id);
    PutU32(c + 4, bandwidth);
    for (int k = 0; k < count; ++k) {
      const MetaBytes b = Block(rat, *route, bandwidth, k);
      std::memcpy(resp.data() + 117256 + kBlockSize * blocks++, b.data(), kBlockSize);
    }
  }
  resp[0] = 1;
  PutU16(resp.data() + 198, static_cast<std::uint16_t>(confirmed));
  return resp;
}

MetaBytes MetaRfModel::AptSend(const MetaBytes& request) {
  MetaBytes resp(196, 0);
  auto fail = [&resp](const std::string& why) {
    std::memcpy(resp.data() + 129, why.c_str(), std::min<std::size_t>(why.size(), 66));
    return resp;
  };
  if (request.size() < 178096) return fail("short request");
  const std::uint32_t rat = GetU32(request.data());
  const std::uint16_t n = GetU16(request.data() + 10);
  std::size_t at = 0;
  for (std::uint16_t i = 0; i < n; ++i) {
    const std::uint8_t* e = request.data() + 276 + 8 * i;
    const std::uint32_t bandwidth = GetU32(e);
    const std::uint16_t count = GetU16(e + 4), id = GetU16(e + 6);
    if (!Find(rat, id)) return fail("unknown route " + std::to_string(id));
    if (at + count > kMaxBlocks) return fail("too many blocks");
    for (int k = 0; k < count; ++k, ++at) {
      const std::uint8_t* b = request.data() + 117076 + kBlockSize * at;
      stored_[{rat, id, bandwidth, k}] = MetaBytes(b, b + kBlockSize);
    }
  }
  resp[0] = 1;
  return resp;
}

}  // namespace sim
