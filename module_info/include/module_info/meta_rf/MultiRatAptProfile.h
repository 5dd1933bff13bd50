// CMultiRatAptProfileV7: one RAT's APT calibration records, per route id and
// bandwidth slot, read from the target and written back through the META
// library in rounds of at most 131 blocks (and 135 entries). Results are
// codes of the META error table: 0 success, 1 no route info, 2 nothing
// transferred, 3 a library call failed or its answer does not fit its
// record, 203 the target's L1 status was not SUCCESS, 205 a route or
// bandwidth without block information or record. Used by one thread at a
// time (the META RF page's worker).
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "module_info/meta_rf/AptRecords.h"
#include "module_info/meta_rf/RfCapability.h"

enum AptResult : int {
  kAptSuccess = 0,
  kAptNoRouteInfo = 1,
  kAptNothingDone = 2,
  kAptCallFailed = 3,
  kAptL1Status = 203,
  kAptCapability = 205,
};

class CMultiRatAptProfileV7 {
 public:
  static constexpr int kMaxRouteIds = 300;  // route ids 0 to 299
  static constexpr int kSlots = 5;          // bandwidth slots 0 to 4

  explicit CMultiRatAptProfileV7(std::uint32_t rat);

  std::uint32_t rat() const { return rat_; }
  bool GetRouteInfo(AptRouteInfo& info, int handle);
  int UploadFromFlash();
  int DownloadToFlash();
  TpcSettingV7 GetTpcSetting(std::uint16_t routeId, int bandwidthIndex);
  void SetTpcSetting(std::uint16_t routeId, int bandwidthIndex, const TpcSettingV7& record);
  // Whether (route id, index) names a record: the route info can be read,
  // the route id is covered and the index is a slot.
  bool HasRecord(std::uint16_t routeId, int bandwidthIndex);
  // Texts the user is to see in a warning box, gathered since the last call.
  std::vector<std::string> TakeWarnings();

  int ReceiveBlocks(const std::map<std::uint16_t, std::size_t>& positions, std::vector<std::uint8_t>& request,
                    int handle);
  int SendBlocks(std::vector<std::uint8_t>& request, int handle);
  // The receive response's confirmed entries into the records: each entry
  // bounded by the response's room, its route by the position map and its
  // bandwidth by the route's slots. `response` holds kReceiveResponseSize
  // bytes.
  int AcceptReceiveResponse(const AptRouteInfo& info, const std::map<std::uint16_t, std::size_t>& positions,
                            const std::uint8_t* response);
  void ResizeTpcSettings(std::size_t routes);

 private:
  bool Valid(std::uint16_t routeId, int slot) const { return valid_[routeId * kSlots + slot] != 0; }
  // The records needed for the route info: its highest route id + 1.
  static std::size_t RecordsFor(const AptRouteInfo& info);

  std::vector<std::array<TpcSettingV7, kSlots>> m_vecTpcSettingV7;
  const std::uint32_t rat_;
  std::array<std::uint8_t, kMaxRouteIds * kSlots> valid_{};
  std::vector<std::string> warnings_;
};
