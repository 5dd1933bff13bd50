// The META RF page's readers of the target's records: the capability
// record's routes, the block information in its three forms, the send
// response's text and the receive response's confirmed entries and blocks
// into the APT records. The input describes a route info and the parts of
// the records a target fills.
#include <cstddef>
#include <cstdint>
#include <map>
#include <vector>

#include "FuzzInput.h"
#include "module_info/meta_rf/AptRecords.h"
#include "module_info/meta_rf/MultiRatAptProfile.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // A record of each size with the input laid over its start and over its
  // count and entry areas.
  auto record = [&](std::size_t recordSize, std::size_t at) {
    std::vector<std::uint8_t> r(recordSize, 0);
    for (std::size_t i = 0; i < size && at + i < recordSize; ++i) r[at + i] = data[i];
    return r;
  };
  for (std::size_t recordSize : {std::size_t{6080}, std::size_t{14880}, std::size_t{100}}) {
    const auto r = record(recordSize, recordSize > 448 ? 448 : 0);
    ParseFixedCapabilityRoutes(r.data(), r.size());
  }
  for (std::size_t recordSize : {std::size_t{2406}, std::size_t{7206}}) {
    const auto r = record(recordSize, 4);
    ParseFixedBlockInfo(r.data(), r.size());
  }
  ParseBlockInfoEntries(data, size / 20, 20);
  ParseBlockInfoEntries(data, size / 16, 16);
  const auto sendResponse = record(apt::kSendResponseSize, 0);
  apt::SendResponseText(sendResponse.data());

  // A route info from the first bytes: up to 8 routes of id, bandwidth count
  // and two bandwidth values; then the response's confirmed area, then its
  // blocks.
  if (size < 1) return 0;
  const std::size_t routes = data[0] % 9;
  std::size_t at = 1;
  AptRouteInfo info;
  std::map<std::uint16_t, std::size_t> positions;
  for (std::size_t r = 0; r < routes && at + 6 <= size; ++r, at += 6) {
    AptRouteEntry e;
    e.routeId = static_cast<std::uint16_t>(data[at] | (data[at + 1] << 8)) % 320;
    e.bandwidthCount = data[at + 2];
    e.bandwidths[0] = data[at + 3];
    e.bandwidths[1] = data[at + 4];
    e.bandwidths[4] = data[at + 5];
    info.push_back(e);
    if (e.routeId < CMultiRatAptProfileV7::kMaxRouteIds) positions.emplace(e.routeId, info.size() - 1);
  }
  std::vector<std::uint8_t> response(apt::kReceiveResponseSize, 0);
  for (std::size_t i = 0; at + i < size && apt::kConfirmedCount + i < apt::kReceiveBlocks; ++i)
    response[apt::kConfirmedCount + i] = data[at + i];
  for (std::size_t i = 0; i < size; ++i) response[apt::kReceiveBlocks + (i * 97) % (apt::kReceiveResponseSize - apt::kReceiveBlocks)] ^= data[i];
  CMultiRatAptProfileV7 profile(0);
  profile.AcceptReceiveResponse(info, positions, response.data());
  return 0;
}
