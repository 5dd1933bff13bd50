// How the device layer reads the rows of the device table: which rows are in
// the device tree, which are started (and so have active interfaces), their
// class GUIDs, port names and driver versions. Shared by SetupAPI,
// Configuration Manager and the device watch.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "win32/device_table.h"
#include "win32/types.h"

namespace win32::devices::detail {

// ASCII letter case ignored, as device ids, class names and paths compare.
bool SameText(std::string_view a, std::string_view b);

// The table with unusable rows left out: rows without an instance id and
// rows whose instance id an earlier row already has.
DeviceTable Cleaned(DeviceTable table);
// The current table of the host, cleaned.
DeviceTable LoadCleanTable();

const DeviceRow* FindRow(const DeviceTable& table, std::string_view instanceId);

// A present row is in the device tree; it is started when it has no problem,
// and only a started device's interfaces are active.
inline bool InTree(const DeviceRow& row) { return row.present; }
inline bool Started(const DeviceRow& row) { return row.present && row.problemCode == 0; }

std::optional<GUID> ClassGuidOf(const DeviceRow& row);
std::optional<GUID> ClassGuidOf(const DeviceInterface& iface);

// The row's property of that name (letter case ignored), or empty.
std::string PropertyOf(const DeviceRow& row, std::string_view name);
// "COMn" of a port: the "PortName" property when the row has one, else its
// COM number; empty for a row that is no port.
std::string PortNameOf(const DeviceRow& row);
// The friendly name, else the description.
std::string DisplayNameOf(const DeviceRow& row);
// "USB" of "USB\VID_...\...".
std::string EnumeratorOf(std::string_view instanceId);
// "a.b.c.d" as four 16-bit parts, the highest first; nothing for a text of
// another form.
std::optional<std::uint64_t> ParseDriverVersion(std::string_view text);

}  // namespace win32::devices::detail
