// Driver lists of a device (the one driver its row names) and its install
// parameters.
#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstring>

#include "setupapi_device_info_set.h"
#include "setupapi_text_buffer.h"
#include "win32/errors.h"
#include "win32/setupapi.h"

namespace win32::devices::detail {

namespace {

// Every driver call here goes through this test before the type is used as a subscript into
// driverListBuilt, so a value outside the two list types never reaches that array.
bool ValidType(DWORD type) { return type == SPDIT_CLASSDRIVER || type == SPDIT_COMPATDRIVER; }

// The version text alone decides whether a driver exists. A text that ParseDriverVersion can't
// read still counts as a driver, which is then listed with version 0.
bool HasDriver(const DeviceRow& row) { return !row.driverVersion.empty(); }

// Days since 1970-01-01 of a civil date.
std::int64_t DaysFromCivil(int y, unsigned m, unsigned d) {
  // January and February count as the last months of the year before, which puts the leap day at
  // the end of the counted year. 1601-01-01 is thus worked out with y = 1600.
  y -= m <= 2;
  // Subtracting 399 makes the division round down for negative years too, so yoe stays within 0 to
  // 399.
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  // Day of the year counted from 1 March: the 153 / 5 step spreads the 30 and 31 day months. 1
  // March gives 0 and 1 January gives (153 * 10 + 2) / 5 = 306.
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  // A 400-year era has 146097 days, and 719468 days lie between 0000-03-01 and 1970-01-01. For
  // 1601-01-01 this is 4 * 146097 + 306 - 719468 = -134774.
  return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

// The "DriverDate" property, "MM/DD/YYYY" as driver packages write it or
// "YYYY-MM-DD"; a zero time when missing or malformed.
FILETIME DriverDateOf(const DeviceRow& row) {
  const std::string text = PropertyOf(row, "DriverDate");
  int y = 0;
  unsigned m = 0, d = 0;
  char s1 = 0, s2 = 0;
  // The year-first form is tried first, and its separators must be dashes. "06/21/2006" also
  // yields five fields here (6, 21, 20), so it is the separator test that sends it on to the
  // month-first form.
  bool ok = std::sscanf(text.c_str(), "%4d%c%2u%c%2u", &y, &s1, &m, &s2, &d) == 5 && s1 == '-' && s2 == '-';
  if (!ok) ok = std::sscanf(text.c_str(), "%2u%c%2u%c%4d", &m, &s1, &d, &s2, &y) == 5 && s1 == s2 && (s1 == '/' || s1 == '-');
  FILETIME ft{0, 0};
  // Years before 1601 are refused because their day count would be negative and would wrap in the
  // unsigned multiplication below.
  if (!ok || m < 1 || m > 12 || d < 1 || d > 31 || y < 1601) return ft;
  // File time: 100 ns units since 1601-01-01.
  const std::int64_t days = DaysFromCivil(y, m, d) - DaysFromCivil(1601, 1, 1);
  // The cast comes before the multiplication so that the product is 64 bits wide. 1601-01-02 is
  // one day, or 864000000000 ticks.
  const std::uint64_t ticks = static_cast<std::uint64_t>(days) * 86400ull * 10000000ull;
  ft.dwLowDateTime = static_cast<DWORD>(ticks & 0xFFFFFFFFu);
  ft.dwHighDateTime = static_cast<DWORD>(ticks >> 32);
  return ft;
}

// Falls back to the manufacturer, so the provider is empty only when the row has neither.
std::string ProviderOf(const DeviceRow& row) {
  std::string provider = PropertyOf(row, "DriverProvider");
  return provider.empty() ? row.manufacturer : provider;
}

// The description comes first here, the reverse of DisplayNameOf, which prefers the friendly name.
std::string DriverDescriptionOf(const DeviceRow& row) {
  return row.description.empty() ? row.friendlyName : row.description;
}

// The member, when `info` names one and `type` is a driver list type.
DeviceMember* DriverMember(const LockedSet& set, const SP_DEVINFO_DATA* info, DWORD type) {
  // This return and a null result from Member set no error code here; only a missing `info` or a
  // bad type does.
  if (!set.get()) return nullptr;
  if (!info || !ValidType(type)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  return set.Member(info);
}

// Callers state by cbSize which of the two layouts they allocated. A null pointer fails as well,
// so the callers may read driverInfo once this has passed.
bool DriverInfoSizeOk(const SP_DRVINFO_DATA_W* data) {
  return data && (data->cbSize == sizeof(SP_DRVINFO_DATA_V2_W) || data->cbSize == sizeof(SP_DRVINFO_DATA_V1_W));
}

}  // namespace

}  // namespace win32::devices::detail

using namespace win32::devices;
using namespace win32::devices::detail;

// Building only marks the list as built. The driver's data is read from the member's row later,
// when it is enumerated or its detail is asked for.
BOOL SetupDiBuildDriverInfoList(HDEVINFO handle, PSP_DEVINFO_DATA info, DWORD driverType) {
  LockedSet set(handle);
  DeviceMember* member = DriverMember(set, info, driverType);
  if (!member) return FALSE;
  // The class list and the compatible list have separate flags, so building one does not make the
  // other enumerable.
  member->driverListBuilt[driverType] = true;
  SetLastError(ERROR_SUCCESS);
  return TRUE;
}

// Clearing the flag succeeds even for a list that was never built. Afterwards enumeration ends at
// once with ERROR_NO_MORE_ITEMS, and detail calls fail with ERROR_INVALID_PARAMETER.
BOOL SetupDiDestroyDriverInfoList(HDEVINFO handle, PSP_DEVINFO_DATA info, DWORD driverType) {
  LockedSet set(handle);
  DeviceMember* member = DriverMember(set, info, driverType);
  if (!member) return FALSE;
  member->driverListBuilt[driverType] = false;
  SetLastError(ERROR_SUCCESS);
  return TRUE;
}

BOOL SetupDiEnumDriverInfoW(HDEVINFO handle, PSP_DEVINFO_DATA info, DWORD driverType, DWORD index,
                            PSP_DRVINFO_DATA_W driverInfo) {
  LockedSet set(handle);
  const DeviceMember* member = DriverMember(set, info, driverType);
  if (!member) return FALSE;
  if (!DriverInfoSizeOk(driverInfo)) {
    SetLastError(ERROR_INVALID_USER_BUFFER);
    return FALSE;
  }
  // A list holds one driver at most, so index 0 is the only one that can succeed. A list not
  // built, a row without a driver and an index past the end all give the same end-of-list error.
  if (!member->driverListBuilt[driverType] || !HasDriver(member->row) || index != 0) {
    SetLastError(ERROR_NO_MORE_ITEMS);
    return FALSE;
  }
  const DeviceRow& row = member->row;
  driverInfo->DriverType = driverType;
  // Marks the structure as filled by enumeration; SetupDiGetDriverInfoDetailW refuses any other
  // value.
  driverInfo->Reserved = 1;
  CopyField(driverInfo->Description, LINE_LEN, DriverDescriptionOf(row));
  CopyField(driverInfo->MfgName, LINE_LEN, row.manufacturer);
  CopyField(driverInfo->ProviderName, LINE_LEN, ProviderOf(row));
  // The V1 layout ends before the date and version, so writing them there would run past the
  // caller's structure.
  if (driverInfo->cbSize == sizeof(SP_DRVINFO_DATA_V2_W)) {
    driverInfo->DriverDate = DriverDateOf(row);
    driverInfo->DriverVersion = ParseDriverVersion(row.driverVersion).value_or(0);
  }
  SetLastError(ERROR_SUCCESS);
  return TRUE;
}

BOOL SetupDiGetDriverInfoDetailW(HDEVINFO handle, PSP_DEVINFO_DATA info, PSP_DRVINFO_DATA_W driverInfo,
                                 PSP_DRVINFO_DETAIL_DATA_W detail, DWORD size, PDWORD requiredSize) {
  LockedSet set(handle);
  if (!set.get()) return FALSE;
  if (!DriverInfoSizeOk(driverInfo)) {
    SetLastError(ERROR_INVALID_USER_BUFFER);
    return FALSE;
  }
  // The list type comes from the caller's structure, so DriverMember has to check it before it
  // serves as a subscript below.
  const DeviceMember* member = DriverMember(set, info, driverInfo->DriverType);
  if (!member) return FALSE;
  if (!member->driverListBuilt[driverInfo->DriverType] || !HasDriver(member->row) || driverInfo->Reserved != 1) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // A given buffer must hold at least the whole fixed structure, because the fixed fields are
  // written before the ids are checked for room. Without a buffer the size must be 0.
  if ((detail && (detail->cbSize != sizeof(SP_DRVINFO_DETAIL_DATA_W) || size < sizeof(SP_DRVINFO_DETAIL_DATA_W))) ||
      (!detail && size != 0)) {
    SetLastError(ERROR_INVALID_USER_BUFFER);
    return FALSE;
  }
  const DeviceRow& row = member->row;
  // The hardware id, then the compatible ids: the row's other hardware ids
  // and its compatible ids.
  const std::string hardwareId = row.hardwareIds.empty() ? std::string() : row.hardwareIds.front();
  std::vector<std::string> compatible;
  if (row.hardwareIds.size() > 1) compatible.assign(row.hardwareIds.begin() + 1, row.hardwareIds.end());
  compatible.insert(compatible.end(), row.compatibleIds.begin(), row.compatibleIds.end());
  std::vector<wchar_t> ids = StringImage<wchar_t>(hardwareId);
  // Counted in characters from the start of HardwareID, and taken before the compatible ids are
  // appended. Hardware ids "A" and "B" with compatible id "C" give offset 2, length 5 and 7
  // characters in total.
  const std::size_t compatOffset = ids.size();
  std::vector<wchar_t> compat;
  if (!compatible.empty()) compat = MultiStringImage<wchar_t>(compatible);
  ids.insert(ids.end(), compat.begin(), compat.end());
  // Without compatible ids a second zero still closes the area, so a reader that walks it as a
  // string list finds its end.
  if (compat.empty()) ids.push_back(L'\0');

  const DWORD needed = static_cast<DWORD>(offsetof(SP_DRVINFO_DETAIL_DATA_W, HardwareID) + ids.size() * sizeof(wchar_t));
  if (requiredSize) *requiredSize = needed;
  // A pure size query ends here: requiredSize is already set, and the call reports failure with
  // ERROR_INSUFFICIENT_BUFFER.
  if (!detail) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  detail->InfDate = DriverDateOf(row);
  detail->CompatIDsOffset = compat.empty() ? 0 : static_cast<DWORD>(compatOffset);
  detail->CompatIDsLength = static_cast<DWORD>(compat.size());
  detail->Reserved = 0;
  CopyField(detail->SectionName, LINE_LEN, PropertyOf(row, "InfSection"));
  CopyField(detail->InfFileName, MAX_PATH, PropertyOf(row, "InfPath"));
  CopyField(detail->DrvDescription, LINE_LEN, DriverDescriptionOf(row));
  // The fixed fields are already filled at this point, so a buffer too short for the ids still
  // gets them, with an empty hardware id.
  if (size < needed) {
    detail->HardwareID[0] = L'\0';
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  std::copy(ids.begin(), ids.end(), detail->HardwareID);
  SetLastError(ERROR_SUCCESS);
  return TRUE;
}

BOOL SetupDiGetDeviceInstallParamsW(HDEVINFO handle, PSP_DEVINFO_DATA info, PSP_DEVINSTALL_PARAMS_W params) {
  LockedSet set(handle);
  if (!set.get()) return FALSE;
  if (!params || params->cbSize != sizeof(SP_DEVINSTALL_PARAMS_W)) {
    SetLastError(ERROR_INVALID_USER_BUFFER);
    return FALSE;
  }
  const DeviceMember* member = set.Member(info);
  if (!member) return FALSE;
  // Clears everything after cbSize, the leading DWORD, so fields that are not kept per member read
  // as zero rather than as the caller's old contents.
  std::memset(reinterpret_cast<BYTE*>(params) + sizeof(DWORD), 0, sizeof(*params) - sizeof(DWORD));
  params->Flags = member->installFlags;
  params->FlagsEx = member->installFlagsEx;
  SetLastError(ERROR_SUCCESS);
  return TRUE;
}

BOOL SetupDiSetDeviceInstallParamsW(HDEVINFO handle, PSP_DEVINFO_DATA info, PSP_DEVINSTALL_PARAMS_W params) {
  LockedSet set(handle);
  if (!set.get()) return FALSE;
  if (!params || params->cbSize != sizeof(SP_DEVINSTALL_PARAMS_W)) {
    SetLastError(ERROR_INVALID_USER_BUFFER);
    return FALSE;
  }
  DeviceMember* member = set.Member(info);
  if (!member) return FALSE;
  // Only the two flag words are kept, and SetupDiGetDeviceInstallParamsW gives them back. The
  // other fields of the caller's structure are ignored.
  member->installFlags = params->Flags;
  member->installFlagsEx = params->FlagsEx;
  SetLastError(ERROR_SUCCESS);
  return TRUE;
}
