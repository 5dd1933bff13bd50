// Device information sets: making one from the device table, walking it,
// destroying it.
#include <cstdio>
#include <map>
#include <optional>
#include <string>

#include "cfgmgr_devnode_numbers.h"
#include "setupapi_device_info_set.h"
#include "setupapi_text_buffer.h"
#include "win32/errors.h"
#include "win32/setupapi.h"

namespace win32::devices::detail {

namespace {

constexpr DWORD kKnownFlags = DIGCF_DEFAULT | DIGCF_PRESENT | DIGCF_ALLCLASSES | DIGCF_PROFILE | DIGCF_DEVICEINTERFACE;

// A null classGuid means any class, just as DIGCF_ALLCLASSES does. DIGCF_DEVICEINTERFACE changes
// what both classGuid and enumerator are compared with.
bool Matches(const DeviceRow& row, const GUID* classGuid, const std::optional<std::string>& enumerator, DWORD flags) {
  const bool anyClass = (flags & DIGCF_ALLCLASSES) || !classGuid;
  if ((flags & DIGCF_PRESENT) && !InTree(row)) return false;
  if (!(flags & DIGCF_DEVICEINTERFACE)) {
    // A row whose class GUID can't be parsed compares unequal to every GUID, so it appears just in
    // sets that ask for any class.
    if (!anyClass && ClassGuidOf(row) != *classGuid) return false;
    // The enumerator is the instance id's first part: "usb" matches a row named USB\VID_1234\5.
    return !enumerator || SameText(EnumeratorOf(row.instanceId), *enumerator);
  }
  // An interface set: the devices that expose an interface of the class
  // (an active one when only present devices are asked for); the
  // "enumerator" names one device instance.
  if (enumerator && !SameText(row.instanceId, *enumerator)) return false;
  if ((flags & DIGCF_PRESENT) && !Started(row)) return false;
  for (const auto& iface : row.interfaces) {
    const std::optional<GUID> g = ClassGuidOf(iface);
    // One fitting interface is enough. An interface with an unreadable GUID does not count, even
    // when any class will do.
    if (g && (anyClass || *g == *classGuid)) return true;
  }
  return false;
}

// Builds the set as a snapshot: matching rows are moved out of a freshly loaded table, so later
// changes to the table don't reach an existing set.
HDEVINFO MakeSet(const GUID* classGuid, std::optional<std::string> enumerator, DWORD flags) {
  // Linking this call also links the registration of the SERIALCOMM key.
  win32::devices::RegisterSerialCommKey();
  if (flags & ~kKnownFlags) {
    SetLastError(ERROR_INVALID_FLAGS);
    return INVALID_HANDLE_VALUE;
  }
  // An empty enumerator filters nothing, the same as a null one.
  if (enumerator && enumerator->empty()) enumerator.reset();
  auto set = std::make_unique<DeviceInfoSet>();
  set->flags = flags;
  std::map<std::string, int> driversOfClass;
  for (auto& row : LoadCleanTable().devices) {
    // A driver's key is numbered within its class, in table order.
    std::string driverKey = PropertyOf(row, "Driver");
    const std::optional<GUID> rowClass = ClassGuidOf(row);
    // Numbering comes before the filter, so a device's key does not depend on which set was asked
    // for. Of two such rows in one class the second gets \0001 even in a set that leaves out the
    // first. Rows with a Driver property of their own keep it and don't advance the count.
    if (driverKey.empty() && rowClass && (!row.service.empty() || !row.driverVersion.empty())) {
      char number[16];
      std::snprintf(number, sizeof number, "\\%04d", driversOfClass[FormatGuid(*rowClass)]++);
      driverKey = FormatGuid(*rowClass) + number;
    }
    if (!Matches(row, classGuid, enumerator, flags)) continue;
    DeviceMember member;
    member.devInst = DevInstFor(row.instanceId);
    member.classGuid = rowClass.value_or(GUID{});
    member.driverKey = std::move(driverKey);
    // The row is moved last, because the match and the device instance above still read it.
    member.row = std::move(row);
    set->members.push_back(std::move(member));
  }
  SetLastError(ERROR_SUCCESS);
  return InsertSet(std::move(set));
}

template <class Ch>
std::optional<std::string> OptionalText(const Ch* text) {
  if (!text) return std::nullopt;
  return FromCallerText(text);
}

}  // namespace

}  // namespace win32::devices::detail

using namespace win32::devices;
using namespace win32::devices::detail;

HDEVINFO SetupDiGetClassDevsW(const GUID* classGuid, PCWSTR enumerator, HWND, DWORD flags) {
  return MakeSet(classGuid, OptionalText(enumerator), flags);
}

HDEVINFO SetupDiGetClassDevsA(const GUID* classGuid, LPCSTR enumerator, HWND, DWORD flags) {
  return MakeSet(classGuid, OptionalText(enumerator), flags);
}

BOOL SetupDiDestroyDeviceInfoList(HDEVINFO set) {
  if (!RemoveSet(set)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  return TRUE;
}

// Callers count index up from 0 until ERROR_NO_MORE_ITEMS: with two members, 0 and 1 are filled
// and 2 ends the walk. LockedSet keeps the set from being destroyed until the return, and it and
// CheckDevInfoSize set the error for their own failures.
BOOL SetupDiEnumDeviceInfo(HDEVINFO handle, DWORD index, PSP_DEVINFO_DATA info) {
  LockedSet set(handle);
  if (!set.get()) return FALSE;
  if (!CheckDevInfoSize(info)) return FALSE;
  if (index >= set.get()->members.size()) {
    SetLastError(ERROR_NO_MORE_ITEMS);
    return FALSE;
  }
  FillDevInfo(set.get()->members[index], index, info);
  return TRUE;
}
