// Setup classes by name: the standard classes the programs name, and the
// classes the device table's rows declare.
#include <algorithm>
#include <vector>

#include "setupapi_device_row.h"
#include "setupapi_text_buffer.h"
#include "win32/errors.h"
#include "win32/setupapi.h"

namespace {

struct NamedClass {
  const char* name;
  GUID guid;
};

constexpr NamedClass kStandardClasses[] = {
    {"Ports", GUID_DEVCLASS_PORTS},
    {"Modem", GUID_DEVCLASS_MODEM},
    {"Net", GUID_DEVCLASS_NET},
    {"USB", GUID_DEVCLASS_USB},
};

}  // namespace

// Made to be called twice: first with no buffer to learn the count, then with room for it. A name
// that matches nothing succeeds with a count of 0.
BOOL SetupDiClassGuidsFromNameW(PCWSTR className, LPGUID guids, DWORD guidCount, PDWORD requiredCount) {
  using namespace win32::devices::detail;
  // A null buffer is allowed just with a count of 0, which is the size query.
  if (!className || (!guids && guidCount != 0)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  const std::string name = FromCallerText(className);
  std::vector<GUID> found;
  // A class that is both standard and declared by rows is reported once.
  auto add = [&](const GUID& g) {
    if (std::find(found.begin(), found.end(), g) == found.end()) found.push_back(g);
  };
  for (const auto& c : kStandardClasses)
    if (SameText(c.name, name)) add(c.guid);
  for (const auto& row : LoadCleanTable().devices)
    if (SameText(row.className, name))
      if (const std::optional<GUID> g = ClassGuidOf(row)) add(*g);

  // Stored before the size check, so the failing call still tells the size: one match with
  // guidCount 0 gives 1 and ERROR_INSUFFICIENT_BUFFER.
  if (requiredCount) *requiredCount = static_cast<DWORD>(found.size());
  if (guidCount < found.size()) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  std::copy(found.begin(), found.end(), guids);
  SetLastError(ERROR_SUCCESS);
  return TRUE;
}
