// Registry properties and instance ids of the devices of a set.
#include <algorithm>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "setupapi_device_info_set.h"
#include "setupapi_text_buffer.h"
#include "win32/errors.h"
#include "win32/setupapi.h"

namespace win32::devices::detail {

namespace {

using PropertyValue = std::variant<std::string, std::vector<std::string>>;

// An empty text counts as a property the device does not have, so the caller gets
// ERROR_INVALID_DATA instead of an empty string.
std::optional<PropertyValue> Text(std::string s) {
  if (s.empty()) return std::nullopt;
  return PropertyValue(std::move(s));
}

// Same rule as for texts: an empty list is a missing property.
std::optional<PropertyValue> List(const std::vector<std::string>& list) {
  if (list.empty()) return std::nullopt;
  return PropertyValue(list);
}

// Gives the value as a text or a list of texts, and that choice later decides the registry type.
// Nothing is returned for an empty value or for a property not handled here.
std::optional<PropertyValue> PropertyOfMember(const DeviceMember& m, DWORD property) {
  const DeviceRow& row = m.row;
  switch (property) {
    case SPDRP_DEVICEDESC: return Text(row.description);
    case SPDRP_HARDWAREID: return List(row.hardwareIds);
    case SPDRP_COMPATIBLEIDS: return List(row.compatibleIds);
    case SPDRP_SERVICE: return Text(row.service);
    case SPDRP_CLASS: return Text(row.className);
    case SPDRP_CLASSGUID: {
      const std::optional<GUID> g = ClassGuidOf(row);
      // A readable GUID is rewritten in the braced upper-case form, whatever form the row uses. A
      // text that can't be parsed is passed on as it stands.
      return Text(g ? FormatGuid(*g) : row.classGuid);
    }
    case SPDRP_DRIVER: return Text(m.driverKey);
    case SPDRP_MFG: return Text(row.manufacturer);
    case SPDRP_FRIENDLYNAME: return Text(row.friendlyName);
    case SPDRP_LOCATION_INFORMATION: return Text(PropertyOf(row, "LocationInformation"));
    case SPDRP_ENUMERATOR_NAME: return Text(EnumeratorOf(row.instanceId));
    default: return std::nullopt;
  }
}

template <class Ch>
BOOL GetRegistryProperty(HDEVINFO handle, PSP_DEVINFO_DATA info, DWORD property, PDWORD dataType, PBYTE buffer,
                         DWORD size, PDWORD requiredSize) {
  LockedSet set(handle);
  const DeviceMember* member = set.Member(info);
  if (!member) return FALSE;
  // A number outside the property range gets its own error, which differs from ERROR_INVALID_DATA
  // for a valid number without a value.
  if (property >= SPDRP_MAXIMUM_PROPERTY) {
    SetLastError(ERROR_INVALID_REG_PROPERTY);
    return FALSE;
  }
  if (!buffer && size != 0) {
    SetLastError(ERROR_INVALID_USER_BUFFER);
    return FALSE;
  }
  const std::optional<PropertyValue> value = PropertyOfMember(*member, property);
  if (!value) {
    SetLastError(ERROR_INVALID_DATA);
    return FALSE;
  }
  const bool multi = std::holds_alternative<std::vector<std::string>>(*value);
  // Set before the buffer is tested, so a first call that only asks for the size also learns the
  // type.
  if (dataType) *dataType = multi ? REG_MULTI_SZ : REG_SZ;
  // Built in the caller's character type, closing zeros included, so the size reported below
  // covers them.
  const std::vector<Ch> image = multi ? MultiStringImage<Ch>(std::get<std::vector<std::string>>(*value))
                                      : StringImage<Ch>(std::get<std::string>(*value));
  // Sizes are in bytes here: the text "ROOT" needs 5 in the A form and 5 * sizeof(wchar_t) in the
  // W form.
  if (!CopyBytes(image, buffer, size, requiredSize)) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  SetLastError(ERROR_SUCCESS);
  return TRUE;
}

// Unlike the registry properties, `size` and `requiredSize` count characters here, with the
// closing zero. An id of 5 characters reports 6 in both the A and W forms.
template <class Ch>
BOOL GetInstanceId(HDEVINFO handle, PSP_DEVINFO_DATA info, Ch* id, DWORD size, PDWORD requiredSize) {
  LockedSet set(handle);
  const DeviceMember* member = set.Member(info);
  if (!member) return FALSE;
  if (!id && size != 0) {
    SetLastError(ERROR_INVALID_USER_BUFFER);
    return FALSE;
  }
  const std::vector<Ch> image = StringImage<Ch>(member->row.instanceId);
  const DWORD needed = static_cast<DWORD>(image.size());
  if (requiredSize) *requiredSize = needed;
  // A short buffer is left untouched. The caller is expected to retry with the size that was just
  // reported.
  if (!id || size < needed) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  std::copy(image.begin(), image.end(), id);
  SetLastError(ERROR_SUCCESS);
  return TRUE;
}

}  // namespace

}  // namespace win32::devices::detail

using namespace win32::devices;
using namespace win32::devices::detail;

// The character type has to be named, because the byte buffer gives the template nothing to deduce
// it from.
BOOL SetupDiGetDeviceRegistryPropertyW(HDEVINFO set, PSP_DEVINFO_DATA info, DWORD property, PDWORD dataType,
                                       PBYTE buffer, DWORD size, PDWORD requiredSize) {
  return GetRegistryProperty<wchar_t>(set, info, property, dataType, buffer, size, requiredSize);
}

BOOL SetupDiGetDeviceRegistryPropertyA(HDEVINFO set, PSP_DEVINFO_DATA info, DWORD property, PDWORD dataType,
                                       PBYTE buffer, DWORD size, PDWORD requiredSize) {
  return GetRegistryProperty<char>(set, info, property, dataType, buffer, size, requiredSize);
}

BOOL SetupDiGetDeviceInstanceIdW(HDEVINFO set, PSP_DEVINFO_DATA info, PWSTR id, DWORD size, PDWORD requiredSize) {
  return GetInstanceId<wchar_t>(set, info, id, size, requiredSize);
}

BOOL SetupDiGetDeviceInstanceIdA(HDEVINFO set, PSP_DEVINFO_DATA info, LPSTR id, DWORD size, PDWORD requiredSize) {
  return GetInstanceId<char>(set, info, id, size, requiredSize);
}
