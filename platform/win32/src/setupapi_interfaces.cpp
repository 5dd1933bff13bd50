// Device interfaces of the devices of a set and their paths.
#include <algorithm>
#include <cstddef>
#include <optional>
#include <type_traits>

#include "setupapi_device_info_set.h"
#include "setupapi_text_buffer.h"
#include "win32/errors.h"
#include "win32/setupapi.h"

namespace win32::devices::detail {

namespace {

// SP_DEVICE_INTERFACE_DATA.Reserved: (member index + 1) << 16 | interface index.
constexpr ULONG_PTR kInterfaceShift = 16;
// The low 16 bits, 0xFFFF, which is also the highest interface index that a reference can carry.
constexpr ULONG_PTR kInterfaceMask = (ULONG_PTR{1} << kInterfaceShift) - 1;

struct InterfaceRef {
  std::size_t member;
  std::size_t index;
};

// Undoes the packing done by SetupDiEnumDeviceInterfaces: 0x30003 is member 2, interface 3. Zero
// is never a valid reference, because the member index is stored plus one.
std::optional<InterfaceRef> RefOf(const DeviceInfoSet& set, const SP_DEVICE_INTERFACE_DATA* data) {
  if (!data || data->Reserved == 0) return std::nullopt;
  const std::size_t member = (data->Reserved >> kInterfaceShift) - 1;
  const std::size_t index = data->Reserved & kInterfaceMask;
  // The value comes back from the caller, so both indexes are checked against the set. An upper
  // part of zero wraps to a huge member index and fails here too.
  if (member >= set.members.size() || index >= set.members[member].row.interfaces.size()) return std::nullopt;
  return InterfaceRef{member, index};
}

// One body serves the A and W forms: the character type is taken from the DevicePath field of the
// structure passed in.
template <class Detail>
BOOL GetDetail(HDEVINFO handle, PSP_DEVICE_INTERFACE_DATA data, Detail* detail, DWORD size, PDWORD requiredSize,
               PSP_DEVINFO_DATA info) {
  using Ch = std::remove_cvref_t<decltype(detail->DevicePath[0])>;
  LockedSet set(handle);
  if (!set.get()) return FALSE;
  if (!data || data->cbSize != sizeof(SP_DEVICE_INTERFACE_DATA)) {
    SetLastError(ERROR_INVALID_USER_BUFFER);
    return FALSE;
  }
  const std::optional<InterfaceRef> ref = RefOf(*set.get(), data);
  if (!ref) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // cbSize must match the fixed structure, not the whole buffer, whose length is given by `size`.
  // Without a buffer the size must be 0.
  if ((detail && detail->cbSize != sizeof(Detail)) || (!detail && size != 0)) {
    SetLastError(ERROR_INVALID_USER_BUFFER);
    return FALSE;
  }
  if (info && !CheckDevInfoSize(info)) return FALSE;
  const DeviceMember& member = set.get()->members[ref->member];
  // Filled before the buffer size is tested, so a call that only asks for the size still learns
  // which device owns the interface.
  if (info) FillDevInfo(member, ref->member, info);

  const std::vector<Ch> path = StringImage<Ch>(member.row.interfaces[ref->index].path);
  // The path starts inside the structure, so the bytes needed are its offset plus the characters
  // with their closing zero.
  const DWORD needed = static_cast<DWORD>(offsetof(Detail, DevicePath) + path.size() * sizeof(Ch));
  if (requiredSize) *requiredSize = needed;
  if (!detail || size < needed) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  std::copy(path.begin(), path.end(), detail->DevicePath);
  SetLastError(ERROR_SUCCESS);
  return TRUE;
}

}  // namespace

}  // namespace win32::devices::detail

using namespace win32::devices;
using namespace win32::devices::detail;

BOOL SetupDiEnumDeviceInterfaces(HDEVINFO handle, PSP_DEVINFO_DATA info, const GUID* interfaceClassGuid, DWORD index,
                                 PSP_DEVICE_INTERFACE_DATA interfaceData) {
  LockedSet set(handle);
  if (!set.get()) return FALSE;
  if (!interfaceClassGuid) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (!interfaceData || interfaceData->cbSize != sizeof(SP_DEVICE_INTERFACE_DATA)) {
    SetLastError(ERROR_INVALID_USER_BUFFER);
    return FALSE;
  }
  // The search covers all members, or just the one that `info` names.
  std::size_t first = 0;
  std::size_t last = set.get()->members.size();
  if (info) {
    const DeviceMember* only = set.Member(info);
    if (!only) return FALSE;
    first = set.IndexOf(*only);
    last = first + 1;
  }
  // Counts matches across members, not per member. If the first member has two matching interfaces
  // and the second has one, index 2 is the second member's.
  DWORD seen = 0;
  for (std::size_t m = first; m < last; ++m) {
    const DeviceMember& member = set.get()->members[m];
    const auto& interfaces = member.row.interfaces;
    // Stops at the highest index that fits into the 16 bits of the reference.
    for (std::size_t i = 0; i < interfaces.size() && i <= kInterfaceMask; ++i) {
      // An interface without a readable class GUID compares unequal to every GUID and is passed
      // over without being counted.
      if (ClassGuidOf(interfaces[i]) != *interfaceClassGuid) continue;
      if (seen++ != index) continue;
      interfaceData->InterfaceClassGuid = *interfaceClassGuid;
      // Interfaces of a device that has not started are still listed, only without the active
      // flag.
      interfaceData->Flags = Started(member.row) ? SPINT_ACTIVE : 0;
      // Adding one to the member index keeps the reference of the very first interface different
      // from zero, which RefOf treats as unset.
      interfaceData->Reserved = ((m + 1) << kInterfaceShift) | i;
      SetLastError(ERROR_SUCCESS);
      return TRUE;
    }
  }
  SetLastError(ERROR_NO_MORE_ITEMS);
  return FALSE;
}

BOOL SetupDiGetDeviceInterfaceDetailW(HDEVINFO set, PSP_DEVICE_INTERFACE_DATA interfaceData,
                                      PSP_DEVICE_INTERFACE_DETAIL_DATA_W detail, DWORD size, PDWORD requiredSize,
                                      PSP_DEVINFO_DATA info) {
  return GetDetail(set, interfaceData, detail, size, requiredSize, info);
}

BOOL SetupDiGetDeviceInterfaceDetailA(HDEVINFO set, PSP_DEVICE_INTERFACE_DATA interfaceData,
                                      PSP_DEVICE_INTERFACE_DETAIL_DATA_A detail, DWORD size, PDWORD requiredSize,
                                      PSP_DEVINFO_DATA info) {
  return GetDetail(set, interfaceData, detail, size, requiredSize, info);
}
