/*
 * Completes a network-adapter row with the MBIM interface id, the endpoint interface while there
 * is a node for it, and the control interface, deriving each path from one the row already has.
 */
#include "mbim_rows.h"

#include "mbn/mbim_endpoint_class.h"

namespace sim {

namespace {

constexpr const char* kNetAdapterControlGuid = "{C471D7F9-A744-45E8-B376-F9A01093009F}";

// The adapter's interface paths differ only in their class suffix.
std::string PathFor(const win32::devices::DeviceRow& row, const std::string& classGuid) {
  // The text from the last '#' on is the old class suffix: "a#b#{X}" is cut to "a#b" before the
  // new class is added. A row without interfaces starts from its instance id.
  std::string base = row.interfaces.empty() ? "\\\\?\\" + row.instanceId : row.interfaces.front().path;
  const auto hash = base.rfind('#');
  if (hash != std::string::npos) base.erase(hash);
  return base + "#" + classGuid;
}

}  // namespace

win32::devices::DeviceRow WithMbimInterfaces(win32::devices::DeviceRow row, const std::string& node) {
  row.properties[mbim::kInterfaceIdProperty] = kMbimInterfaceId;
  std::vector<win32::devices::DeviceInterface> add;
  if (!node.empty()) add.push_back({mbim::kEndpointInterfaceClass, PathFor(row, mbim::kEndpointInterfaceClass), node});
  add.push_back({kNetAdapterControlGuid, PathFor(row, kNetAdapterControlGuid), ""});
  for (auto& itf : add) row.interfaces.push_back(std::move(itf));
  return row;
}

}  // namespace sim
