// MBIM status codes (COMMAND_DONE, OPEN_DONE, CLOSE_DONE) and the HRESULTs
// the Mobile Broadband layer reports for them: success is S_OK, a status s
// of 1 to 255 is 0x80548200 + s (so status 0x12 reads 0x80548212), and any
// other status is E_FAIL.
#pragma once

#include <cstdint>

#include "win32/types.h"

namespace mbim {

enum Status : std::uint32_t {
  kStatusSuccess = 0,
  kStatusBusy = 1,
  kStatusFailure = 2,
  kStatusSimNotInserted = 3,
  kStatusBadSim = 4,
  kStatusNotRegistered = 7,
  kStatusNoDeviceSupport = 9,
  kStatusInvalidParameters = 21,
};

inline constexpr HRESULT kStatusFacilityBase = static_cast<HRESULT>(0x80548200u);

constexpr HRESULT HResultFromStatus(std::uint32_t status) {
  if (status == kStatusSuccess) return 0;
  if (status <= 0xFF) return static_cast<HRESULT>(0x80548200u + status);
  return static_cast<HRESULT>(0x80004005u);
}

}  // namespace mbim
