/*
 * Moves APT records between the target and m_vecTpcSettingV7, which is indexed by route id and
 * bandwidth slot. Both directions walk the route list of the current RAT and pack blocks into
 * rounds limited by kMaxRoundBlocks and kRoomEntries, transferring a round when the next slot no
 * longer fits. An upload marks the slots that the target confirmed in valid_, and a download
 * passes over slots that are not valid, so an upload normally has to come first. The editing
 * methods work on the records in memory and grow them to the route list as needed.
 */
#include "module_info/meta_rf/MultiRatAptProfile.h"

#include <algorithm>
#include <cstring>

#include "metacore/meta_frame.h"
#include "module_info/meta_rf/MetaRfEntries.h"
#include "module_info/meta_rf/MetaRfLog.h"
#include "orvessa/ModuleTransports.h"

namespace {

using metacore::GetU16;
using metacore::GetU32;
using metacore::PutU16;
using metacore::PutU32;

constexpr int kReceiveTimeoutMs = 10000;
constexpr int kSendTimeoutMs = 30000;

// Limits the reported count to the slots a record has, so the slot loops cannot index past kSlots.
int BandwidthCount(const AptRouteEntry& route) { return std::min<int>(route.bandwidthCount, CMultiRatAptProfileV7::kSlots); }

// The receive request under construction.
struct ReceiveRound {
  std::vector<std::uint8_t> request = std::vector<std::uint8_t>(apt::kReceiveRequestSize, 0);
  std::size_t entries = 0, blocks = 0;
  void Clear() {
    std::fill(request.begin(), request.end(), 0);
    entries = blocks = 0;
  }
  // Appends an 8-byte entry with the count at offset 0, the route id at 2 and the bandwidth at 4,
  // so the third entry starts 16 bytes after kReceiveEntries. The caller checks the room
  // beforehand. The number of entries is kept up to date in the request, where it takes a single
  // byte.
  void Add(std::uint16_t count, std::uint16_t routeId, std::uint32_t bandwidth) {
    std::uint8_t* e = request.data() + apt::kReceiveEntries + 8 * entries;
    PutU16(e, count);
    PutU16(e + 2, routeId);
    PutU32(e + 4, bandwidth);
    ++entries;
    request[apt::kReceiveCount] = static_cast<std::uint8_t>(entries);
    blocks += count;
  }
};

// The download request under construction. Unlike the receive request it carries the block data as
// well, so DownloadToFlash writes entries and blocks into it directly.
struct SendRound {
  std::vector<std::uint8_t> request = std::vector<std::uint8_t>(apt::kSendRequestSize, 0);
  std::size_t entries = 0, blocks = 0;
  void Clear() {
    std::fill(request.begin(), request.end(), 0);
    entries = blocks = 0;
  }
};

}  // namespace

CMultiRatAptProfileV7::CMultiRatAptProfileV7(std::uint32_t rat) : rat_(rat) {}

// Records are indexed by route id and not by list position, so the result is the highest usable id
// plus one: ids 3, 17 and 5 need 18 records. Ids from kMaxRouteIds up do not count, and an empty
// list gives 0.
std::size_t CMultiRatAptProfileV7::RecordsFor(const AptRouteInfo& info) {
  std::size_t n = 0;
  for (const AptRouteEntry& r : info)
    if (r.routeId < kMaxRouteIds) n = std::max<std::size_t>(n, r.routeId + 1u);
  return n;
}

// A RAT other than 0 or 1 succeeds with an empty list, which leaves nothing to transfer. The list
// is cleared first, so a caller that goes on after a failure sees no routes instead of old ones.
bool CMultiRatAptProfileV7::GetRouteInfo(AptRouteInfo& info, int handle) {
  MetaRfLog("CMultiRatAptProfileV7::GetRouteInfo");
  info.clear();
  if (rat_ == 0) return CLteCapability::GetInstance().GetSupportTrxRouteCaConfigV7(handle, info);
  if (rat_ == 1) return CNrCapability::GetInstance().GetSupportTrxRouteCaConfigV7(info);
  return true;
}

// Grows but never shrinks, so a shorter or empty route list, as after a failed query, does not
// discard records already held.
void CMultiRatAptProfileV7::ResizeTpcSettings(std::size_t routes) {
  routes = std::min<std::size_t>(routes, kMaxRouteIds);
  if (m_vecTpcSettingV7.size() >= routes) return;
  m_vecTpcSettingV7.resize(routes);  // new routes' records are zero
  MetaRfLog("m_vecTpcSettingV7 resize to %d,", static_cast<int>(routes));
}

// Asks the target for block counts, then receives the blocks round by round. The first round that
// fails ends the upload with its code, while records stored by earlier rounds stay.
// kAptNothingDone means that no route had blocks to read or that the target does not transfer
// them.
int CMultiRatAptProfileV7::UploadFromFlash() {
  const int handle = g_nMetaHandle.load();
  MetaRfLog("CMultiRatAptProfileV7::UploadFromFlash");
  // Has to come before QueryMmrfCapability, which makes its support query with this handle and
  // remembers the first answer.
  g_nAptMetaHandle.store(handle);
  // Old marks go before any step can fail, so after a broken upload the marks come from this run
  // alone.
  valid_.fill(0);

  const MmrfFlags flags = QueryMmrfCapability();
  if (flags.countedQueries) MetaRfLog("IsSupportDynamicQuery");
  AptBlockInfo blockInfo;
  if (const int r = ReadAptBlockInfo(handle, rat_, flags, blockInfo); r != 0) {
    MetaRfLog("Failed to get Blk info before reading APT from target: %s", MetaLibraryText(r).c_str());
    return kAptCallFailed;
  }
  std::map<std::uint16_t, std::size_t> firstEntry;
  // emplace keeps the first entry when a route id occurs twice in the block info.
  for (std::size_t i = 0; i < blockInfo.size(); ++i) firstEntry.emplace(blockInfo[i].routeId, i);

  AptRouteInfo info;
  if (!GetRouteInfo(info, handle)) {
    MetaRfLog("Fail to get the route info");
    return kAptNoRouteInfo;
  }

  int result = kAptNothingDone;
  ReceiveRound round;
  // Maps a route id to its place in the route list. The response names routes by id only, and this
  // leads back to the bandwidths of that route.
  std::map<std::uint16_t, std::size_t> positions;
  for (std::size_t pos = 0; pos < info.size(); ++pos) {
    const AptRouteEntry& route = info[pos];
    if (route.routeId >= kMaxRouteIds) {
      MetaRfLog("route %d is beyond the records (route ids 0 to 299): skipped", route.routeId);
      continue;
    }
    positions.emplace(route.routeId, pos);
    const auto found = firstEntry.find(route.routeId);
    if (found == firstEntry.end()) {
      MetaRfLog("Failed to get Blk info before reading APT from target: %d", route.routeId);
      return kAptCapability;
    }
    MetaRfLog("add to upload: current route %d", route.routeId);
    const AptBlockInfoEntry& entry = blockInfo[found->second];
    for (int j = 0; j < BandwidthCount(route); ++j) {
      const std::uint16_t b = entry.blockCounts[j];
      // Only this bandwidth is left out; the other slots of the route are still requested.
      if (b > apt::kRecordBlocks) {
        MetaRfLog("route %d bw[%d] holds %d blocks, more than a record holds: not read", route.routeId, j, b);
        continue;
      }
      // A slot is never split over two rounds. If its blocks would pass the block limit, or the
      // entry table is full, the pending round is received first and this slot opens the next one.
      if (round.blocks + b > apt::kMaxRoundBlocks || round.entries == apt::kRoomEntries) {
        if (round.blocks == 0) {
          round.Clear();  // only entries without blocks: nothing to receive
        } else {
          MetaRfLog("over limitation:  switch route %d to next round", route.routeId);
          MetaRfLog("total blk num:  %d t start upload....", static_cast<int>(round.blocks));
          if (const int r = ReceiveBlocks(positions, round.request, handle); r != 0) return r;
          result = kAptSuccess;
          round.Clear();
        }
      }
      // Slots with a count of 0 are requested too. They take up an entry but no blocks, which is
      // how the entry table can fill up while round.blocks is still 0.
      round.Add(b, route.routeId, route.bandwidths[j]);
    }
  }
  // The last round may hold only entries without blocks and is then dropped; result still tells
  // whether an earlier round was received.
  if (round.blocks == 0) return result;
  MetaRfLog("-----> total blk num: %d start upload....", static_cast<int>(round.blocks));
  return ReceiveBlocks(positions, round.request, handle);
}

// Completes one round's request with the RAT, performs the receive call and passes the response on
// to be stored. The route list is fetched again because positions holds indexes into it and not
// the routes themselves.
int CMultiRatAptProfileV7::ReceiveBlocks(const std::map<std::uint16_t, std::size_t>& positions,
                                         std::vector<std::uint8_t>& request, int handle) {
  PutU32(request.data() + apt::kReceiveRat, rat_);
  AptRouteInfo info;
  if (!GetRouteInfo(info, handle)) {
    MetaRfLog("Fail to get the route info");
    return kAptNoRouteInfo;
  }
  if (QueryMmrfCapability().extendedArrays) {
    MetaRfLog("APT blocks are not transferred on this target (MMRf flag 264): nothing received");
    return kAptNothingDone;
  }
  const MetaRfEntries& e = GetMetaRfEntries();
  if (!e.loaded) return kAptCallFailed;
  std::vector<std::uint8_t> response(apt::kReceiveResponseSize, 0);
  const int r = e.aptReceive(handle, kReceiveTimeoutMs, request.data(), response.data());
  const int status = response[apt::kReceiveStatus];
  // The response buffer starts zeroed, so a failed call that wrote nothing also shows status 0 and
  // ends here. Only kTransferRefused goes on to the check of the return code, which reports the
  // library's text instead.
  if (status != 1 && r != metacore::kTransferRefused) {
    MetaRfLog("receive from target failed.L1 status code = %d (SUCCESS = 1", status);
    return kAptL1Status;
  }
  if (r != 0) {
    MetaRfLog("-----> receive from target failed,%s", MetaLibraryText(r).c_str());
    return kAptCallFailed;
  }
  MetaRfLog("-----> receive from target...");
  return AcceptReceiveResponse(info, positions, response.data());
}

// Stores the confirmed entries in their order. The blocks of all entries lie back to back, and k
// is the index of the next unread one: an entry with 3 blocks followed by one with 2 uses blocks 0
// to 2 and then 3 to 4. An error in a later entry leaves the earlier ones stored and marked valid.
int CMultiRatAptProfileV7::AcceptReceiveResponse(const AptRouteInfo& info,
                                                 const std::map<std::uint16_t, std::size_t>& positions,
                                                 const std::uint8_t* response) {
  // The records have to cover the listed routes before they are indexed by route id below.
  ResizeTpcSettings(RecordsFor(info));
  const std::size_t confirmed = GetU16(response + apt::kConfirmedCount);
  // The count comes from the target, so it is held against the entry table before any entry is
  // read.
  if (confirmed > apt::kRoomEntries) {
    MetaRfLog("receive from target: %d confirmed entries, more than the response holds", static_cast<int>(confirmed));
    return kAptCallFailed;
  }
  std::size_t k = 0;
  for (std::size_t i = 0; i < confirmed; ++i) {
    const std::uint8_t* c = response + apt::kConfirmedEntries + 8 * i;
    const std::uint16_t n = GetU16(c), routeId = GetU16(c + 2);
    const std::uint32_t bandwidth = GetU32(c + 4);
    // Checked before the block pointer is formed, since n is a 16-bit value from the response and
    // could lead past the block area.
    if (k + n > apt::kRoomBlocks) {
      MetaRfLog("receive from target: blocks %d to %d are beyond the response", static_cast<int>(k),
                static_cast<int>(k + n));
      return kAptCallFailed;
    }
    const auto pos = positions.find(routeId);
    if (pos == positions.end() || pos->second >= info.size()) {
      MetaRfLog("Can not get the bwIdx for route %d  bandwidth %d", routeId, static_cast<int>(bandwidth));
      return kAptCapability;
    }
    const AptRouteEntry& route = info[pos->second];
    int j = -1;
    // The response gives the bandwidth as a value, while records are kept by slot, so the value is
    // looked up in the route's list. If a value is listed twice, the first slot gets the record.
    for (int s = 0; s < BandwidthCount(route); ++s)
      if (route.bandwidths[s] == bandwidth) {
        j = s;
        break;
      }
    if (j < 0) {
      MetaRfLog("Can not get the bwIdx for route %d  bandwidth %d", routeId, static_cast<int>(bandwidth));
      return kAptCapability;
    }
    if (n > apt::kRecordBlocks) {
      MetaRfLog("[ %d][confirm] route = %d, bw[%d] = %d holds %d blocks, more than a record holds: skipped",
                static_cast<int>(i), routeId, j, static_cast<int>(bandwidth), n);
      // The skipped blocks still lie in the response. Without this step the following entries
      // would read blocks belonging to this one.
      k += n;
      continue;
    }
    MetaRfLog("[ %d][confirm] data info: route = %d, bw[%d] = %d, blkNum = %d", static_cast<int>(i), routeId, j,
              static_cast<int>(bandwidth), n);
    // valid_ is one flat array with kSlots places per route, so slot 1 of route 2 is at 2 * kSlots
    // + 1.
    valid_[routeId * kSlots + j] = 1;
    const std::uint8_t* blocks = response + apt::kReceiveBlocks + apt::kBlockSize * k;
    BlocksToRecord(blocks, n, routeId, m_vecTpcSettingV7[routeId][j]);
    for (std::uint16_t b = 0; b < n; ++b)
      MetaRfLog("         [confirm]blk_data_idx = %d, band = %d", static_cast<int>(k + b),
                GetU16(blocks + apt::kBlockSize * b));
    k += n;
  }
  return kAptSuccess;
}

// Sends the valid, non-empty records in rounds, built from the copies in memory. A failing round
// stops the download, and rounds sent before it are not taken back.
int CMultiRatAptProfileV7::DownloadToFlash() {
  const int handle = g_nMetaHandle.load();
  AptRouteInfo info;
  if (!GetRouteInfo(info, handle)) {
    MetaRfLog("Fail to get the route info");
    return kAptNoRouteInfo;
  }
  ResizeTpcSettings(RecordsFor(info));
  int result = kAptNothingDone;
  SendRound round;
  for (const AptRouteEntry& route : info) {
    if (route.routeId >= kMaxRouteIds) {
      MetaRfLog("route %d is beyond the records (route ids 0 to 299): skipped", route.routeId);
      continue;
    }
    for (int j = 0; j < BandwidthCount(route); ++j) {
      MetaRfLog("add to download : route %d bw %d", route.routeId, static_cast<int>(route.bandwidths[j]));
      MetaRfLog("    isValid = %d", Valid(route.routeId, j) ? 1 : 0);
      if (!Valid(route.routeId, j)) continue;
      const TpcSettingV7& record = m_vecTpcSettingV7[route.routeId][j];
      // The number of blocks follows from the record's present content, so an edited record may
      // send a different number than was read.
      const std::uint32_t count = record.blockCount();
      if (count == 0) {
        MetaRfLog("     Skip due to ZERO blkCount( blkcount based on frequency setting");
        continue;
      }
      if (count > apt::kRecordBlocks) {
        MetaRfLog("     Skip: block count %u is more than a record holds", count);
        continue;
      }
      MetaRfLog("current total blk num = %d, to be added blk num = %u", static_cast<int>(round.blocks), count);
      if (round.blocks + count > apt::kMaxRoundBlocks || round.entries == apt::kRoomEntries) {
        MetaRfLog("        over limitation:  switch route %d to next round", route.routeId);
        MetaRfLog("-----> total blk num: %d start download....", static_cast<int>(round.blocks));
        // The slot that did not fit is still to come, so this round is marked as not final.
        round.request[apt::kSendFinal] = 0;
        if (const int r = SendBlocks(round.request, handle); r != 0) return r;
        result = kAptSuccess;
        round.Clear();
      }
      // The entry layout differs from the receive side: the bandwidth comes first, at offset 0,
      // then the count at 4 and the record's own route id at 6.
      std::uint8_t* e = round.request.data() + apt::kSendEntries + 8 * round.entries;
      PutU32(e, route.bandwidths[j]);
      PutU16(e + 4, static_cast<std::uint16_t>(count));
      PutU16(e + 6, record.routeId());
      MetaRfLog("[%d][request] data info: route = %d, bw[%d] = %d, blknum = %u", static_cast<int>(round.entries),
                route.routeId, j, static_cast<int>(route.bandwidths[j]), count);
      for (std::uint32_t b = 0; b < count; ++b)
        MetaRfLog("         [request] current blk data idx = %d, band = %d", static_cast<int>(round.blocks + b),
                  record.band());
      // The data goes behind the blocks already in the round, so round.blocks may be advanced only
      // after this call.
      RecordToBlocks(record, round.request.data() + apt::kSendBlocks + apt::kBlockSize * round.blocks);
      ++round.entries;
      round.blocks += count;
      PutU16(round.request.data() + apt::kSendCount, static_cast<std::uint16_t>(round.entries));
    }
  }
  // A round sent from the loop is followed at once by adding the slot that did not fit. An empty
  // round here therefore means that no slot was sent at all, and otherwise the last round always
  // leaves from here with the final mark set.
  if (round.blocks == 0) return result;
  round.request[apt::kSendFinal] = 1;
  return SendBlocks(round.request, handle);
}

int CMultiRatAptProfileV7::SendBlocks(std::vector<std::uint8_t>& request, int handle) {
  PutU32(request.data() + apt::kSendRat, rat_);
  if (QueryMmrfCapability().extendedArrays) {
    MetaRfLog("APT blocks are not transferred on this target (MMRf flag 264): nothing sent");
    return kAptNothingDone;
  }
  const MetaRfEntries& e = GetMetaRfEntries();
  if (!e.loaded) return kAptCallFailed;
  std::vector<std::uint8_t> response(apt::kSendResponseSize, 0);
  const int r = e.aptSend(handle, kSendTimeoutMs, request.data(), response.data());
  const int status = response[apt::kSendStatus];
  if (status == 0 && r != metacore::kTransferRefused) {
    MetaRfLog("L1 status code = %d (SUCCESS = 1)\n%s", status, apt::SendResponseText(response.data()).c_str());
    return kAptL1Status;
  }
  if (r != 0) {
    MetaRfLog("%s", MetaLibraryText(r).c_str());
    return kAptCallFailed;
  }
  return kAptSuccess;
}

// Returns a copy, or a default record when the route or slot is out of range. If the route list
// cannot be read, a warning is queued for TakeWarnings and the lookup goes on with the records
// already held.
TpcSettingV7 CMultiRatAptProfileV7::GetTpcSetting(std::uint16_t routeId, int bandwidthIndex) {
  g_nAptMetaHandle.store(g_nMetaHandle.load());
  AptRouteInfo info;
  if (!GetRouteInfo(info, g_nMetaHandle.load())) warnings_.push_back("Fail to get the route info");
  ResizeTpcSettings(RecordsFor(info));
  if (routeId >= m_vecTpcSettingV7.size() || bandwidthIndex < 0 || bandwidthIndex >= kSlots) return {};
  return m_vecTpcSettingV7[routeId][bandwidthIndex];
}

// Changes the record in memory only and sets no mark in valid_. An index out of range is ignored
// without notice; HasRecord applies the same range check and can be asked beforehand.
void CMultiRatAptProfileV7::SetTpcSetting(std::uint16_t routeId, int bandwidthIndex, const TpcSettingV7& record) {
  AptRouteInfo info;
  GetRouteInfo(info, g_nMetaHandle.load());
  ResizeTpcSettings(RecordsFor(info));
  if (routeId >= m_vecTpcSettingV7.size() || bandwidthIndex < 0 || bandwidthIndex >= kSlots) return;
  m_vecTpcSettingV7[routeId][bandwidthIndex] = record;
}

// True means that there is a place for the record, not that it was read from the target: a newly
// grown record exists and is zero.
bool CMultiRatAptProfileV7::HasRecord(std::uint16_t routeId, int bandwidthIndex) {
  AptRouteInfo info;
  if (!GetRouteInfo(info, g_nMetaHandle.load())) return false;
  ResizeTpcSettings(RecordsFor(info));
  return routeId < m_vecTpcSettingV7.size() && bandwidthIndex >= 0 && bandwidthIndex < kSlots;
}

// The swap empties the queue, so a warning is handed out once.
std::vector<std::string> CMultiRatAptProfileV7::TakeWarnings() {
  std::vector<std::string> out;
  out.swap(warnings_);
  return out;
}
