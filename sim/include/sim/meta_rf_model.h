// The module's RF side as the META engine reports it: its routes per RAT with
// their bandwidth slots, the APT blocks stored per route and slot (read back
// as written), and the push-TX and continuous-RX test states.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <tuple>
#include <vector>

namespace sim {

using MetaBytes = std::vector<std::uint8_t>;

struct MetaRoute {
  std::uint16_t id;
  std::uint16_t band;
  std::vector<std::uint32_t> bandwidths;  // slot order, at most five
  std::vector<std::uint16_t> blocks;      // APT blocks per slot, at most four each
};

class MetaRfModel {
 public:
  static constexpr std::size_t kBlockSize = 452;
  static constexpr std::size_t kMaxBlocks = 135;

  MetaRfModel();

  const std::vector<MetaRoute>& routes(std::uint32_t rat) const { return rat == 0 ? lte_ : nr_; }

  // Records of the capability and block-info calls, in the layouts the
  // workbench reads.
  MetaBytes MultiRatCapability() const;
  MetaBytes LteCapability() const;
  MetaBytes NrCaConfig() const;
  std::array<std::uint32_t, 12> CapabilityCounts(std::uint32_t kind) const;
  // The buffers of the counted capability query, each of the size asked.
  MetaBytes CapabilityLists(std::uint32_t kind, const std::array<std::uint32_t, 12>& sizes) const;
  MetaBytes FixedCapability(std::uint32_t kind, int entries) const;  // entries: 100 or 300
  MetaBytes BlockInfoLists(std::uint32_t rat, std::uint32_t count1, std::uint32_t count2, std::uint32_t count3,
                           int entrySize) const;
  MetaBytes BlockInfoFixed(std::uint32_t rat, int entries) const;  // 100 or 300

  // The APT transfers: request in, response out.
  MetaBytes AptReceive(const MetaBytes& request) const;
  MetaBytes AptSend(const MetaBytes& request);

  bool pushTxOn = false;
  bool continuousRxOn = false;
  MetaBytes lastPushTx, lastContinuousRx;

 private:
  const MetaRoute* Find(std::uint32_t rat, std::uint16_t id) const;
  MetaBytes Block(std::uint32_t rat, const MetaRoute& route, std::uint32_t bandwidth, int index) const;

  std::vector<MetaRoute> lte_, nr_;
  // (RAT, route id, bandwidth value, block index) -> block.
  std::map<std::tuple<std::uint32_t, std::uint16_t, std::uint32_t, int>, MetaBytes> stored_;
};

}  // namespace sim
