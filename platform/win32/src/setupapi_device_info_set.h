// A device information set: the rows of the device table that matched when
// the set was made, with what callers set on them since (install parameters,
// built driver lists), behind an HDEVINFO handle.
#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "setupapi_device_row.h"
#include "win32/setupapi.h"

namespace win32::devices::detail {

struct DeviceMember {
  DeviceRow row;
  DEVINST devInst = 0;
  GUID classGuid{};
  std::string driverKey;  // "{class GUID}\NNNN", empty for a row without a driver
  bool driverListBuilt[3] = {false, false, false};  // by SPDIT_* type
  DWORD installFlags = 0;
  DWORD installFlagsEx = 0;
};

struct DeviceInfoSet {
  DWORD flags = 0;
  std::vector<DeviceMember> members;
};

HDEVINFO InsertSet(std::unique_ptr<DeviceInfoSet> set);
bool RemoveSet(HDEVINFO handle);

// Every set lives behind one lock; Locked() holds it and finds the set.
class LockedSet {
 public:
  explicit LockedSet(HDEVINFO handle);
  // Null with ERROR_INVALID_HANDLE set for an unknown handle.
  DeviceInfoSet* get() const { return set_; }
  // The member an SP_DEVINFO_DATA names; null (ERROR_INVALID_USER_BUFFER for
  // a wrong cbSize, ERROR_INVALID_PARAMETER otherwise) when it names none.
  DeviceMember* Member(const SP_DEVINFO_DATA* info) const;
  std::size_t IndexOf(const DeviceMember& member) const;

 private:
  std::unique_lock<std::mutex> lock_;
  DeviceInfoSet* set_ = nullptr;
};

// Fills an SP_DEVINFO_DATA (whose cbSize the caller checked) for a member.
void FillDevInfo(const DeviceMember& member, std::size_t index, SP_DEVINFO_DATA* info);

// Checks the cbSize of an SP_DEVINFO_DATA to be filled; false with
// ERROR_INVALID_USER_BUFFER otherwise.
bool CheckDevInfoSize(const SP_DEVINFO_DATA* info);

}  // namespace win32::devices::detail
