// The module's RF side as the META engine reports it: its routes per RAT with
// their bandwidth slots, the APT blocks stored per route and slot (read back
// as written), the capability flags, and the push-TX and continuous-RX test
// states with their last records. Fault settings (L1 status, malformed
// answers, sparse routes, block counts) change what the records say.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <tuple>
#include <vector>

namespace sim {

using MetaBytes = std::vector<std::uint8_t>;

struct MetaRoute {
  std::uint16_t id;
  std::uint16_t band;
  std::vector<std::uint32_t> bandwidths;  // slot order, at most five
};

// The multi-RAT capability words the workbench reads.
struct MetaFlags {
  std::uint32_t w44 = 0x101, w212 = 1, w220 = 1, w264 = 0, w268 = 1;
};

// Deliberately wrong answers, one kind at a time.
enum class MetaMalform { kNone, kBadBandwidth, kBadRoute, kFiveBlocks, kOverflow, kHugeCounts, kFixedCount, kNoNul };

// Parses the order's kind name ("badbw", ...); nullopt for an unknown one.
std::optional<MetaMalform> MetaMalformByName(const std::string& name);

class MetaRfModel {
 public:
  static constexpr std::size_t kBlockSize = 452;
  static constexpr std::size_t kMaxBlocks = 135;   // blocks a transfer record holds
  static constexpr std::size_t kMaxEntries = 135;  // entries a transfer record holds

  MetaRfModel();

  // The routes the target reports now (all, or the sparse few).
  const std::vector<MetaRoute>& routes(std::uint32_t rat) const;
  const MetaRoute* Find(std::uint32_t rat, std::uint16_t id) const;

  // Fault and profile settings.
  void SetSparse(bool sparse) { sparse_ = sparse; }
  // One slot's block count: blocks are added (made up) or dropped at the end.
  bool SetBlockCount(std::uint32_t rat, std::uint16_t route, int slot, int count);
  MetaFlags flags;
  std::uint32_t caWord = 0x5;
  std::set<std::string> unsupported;
  std::optional<int> receiveL1, sendL1;
  MetaMalform malform = MetaMalform::kNone;

  bool Supports(const std::string& name) const;

  // Records of the capability and block-info calls; each returns the call's
  // result code and fills `out` on 0.
  MetaBytes MultiRatCapability() const;
  MetaBytes LteCapability() const;
  MetaBytes NrCaConfig() const;
  std::array<std::uint32_t, 12> CapabilityCounts(std::uint32_t kind) const;
  // The counted lists; `counts` and `sizes` as the request gave them. A
  // buffer size other than its count gives (null: 0) is refused.
  int CapabilityLists(std::uint32_t kind, const std::array<std::uint32_t, 12>& counts,
                      const std::array<std::uint32_t, 12>& sizes, bool extended, MetaBytes& out) const;
  MetaBytes FixedCapability(std::uint32_t kind, int entries) const;  // entries: 100 or 300
  std::array<std::uint32_t, 3> BlockInfoCounts(std::uint32_t rat) const;
  int BlockInfoLists(std::uint32_t rat, std::uint32_t count1, std::uint32_t count2, std::uint32_t count3,
                     int entrySize, MetaBytes& out) const;
  MetaBytes BlockInfoFixed(std::uint32_t rat, int entries) const;  // 100 or 300

  // The APT transfers: request in, response out; the result code.
  int AptReceive(const MetaBytes& request, MetaBytes& response) const;
  int AptSend(const MetaBytes& request, MetaBytes& response);

  // What the last transfer request carried, for the call log.
  struct TransferNote {
    std::uint32_t rat = 0;
    int final = -1;  // send only
    std::size_t entries = 0, blocks = 0;
  };
  static TransferNote NoteReceive(const MetaBytes& request);
  static TransferNote NoteSend(const MetaBytes& request);

  // The tests' view of the APT store: a checksum per RAT over every route's
  // blocks, and the three targets of one slot's first block ("48 64 80").
  std::uint32_t StoreChecksum(std::uint32_t rat) const;
  std::optional<std::string> SlotTargets(std::uint32_t rat, std::uint16_t route, int slot) const;

  // The test calls.
  bool pushTxOn = false;
  bool continuousRxOn = false;
  MetaBytes lastPushTx, lastContinuousRx;
  std::string DescribePushTx() const;
  std::string DescribeContinuousRx() const;

 private:
  using SlotKey = std::tuple<std::uint32_t, std::uint16_t, int>;  // RAT, route id, slot
  std::size_t BlockCount(std::uint32_t rat, std::uint16_t id, int slot) const;
  static MetaBytes MakeBlock(std::uint32_t rat, const MetaRoute& route, int slot, int index);

  std::vector<MetaRoute> lte_, nr_, lteSparse_, nrSparse_;
  bool sparse_ = false;
  std::map<SlotKey, std::vector<MetaBytes>> store_;
};

}  // namespace sim
