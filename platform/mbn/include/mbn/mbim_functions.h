// The Mobile Broadband functions the host's device table lists: each present,
// working row with an interface of the MBIM endpoint class and a device node.
// The Mobile Broadband service opens only the nodes found here, and the
// Mobile Broadband layer of each program names a function by its id.
#pragma once

#include <string>
#include <vector>

#include "win32/device_table.h"

namespace mbim {

struct FunctionRow {
  std::wstring id;  // the interface id in registry form ("{...}")
  std::string node;
  std::wstring manufacturer;
  std::wstring path;  // the endpoint interface's path
};

// In device-table order.
std::vector<FunctionRow> ListFunctions(const win32::devices::DeviceTable& table);

// Whether two interface ids are the same, letters of either case.
bool SameFunctionId(const std::wstring& a, const std::wstring& b);

}  // namespace mbim
