/*
 * Keeps the simulator's own rows and writes them into the device table. A change to a present row
 * ends in Save, which loads the table, takes out the rows this object has put there, adds the
 * current ones and stores it, so other devices stay. Problem codes and driver versions live apart
 * from the rows and are laid over them on writing.
 */
#include "sim/device_table_writer.h"

#include <algorithm>
#include <cstdio>

#include "common/system_files.h"

namespace sim {

bool DeviceTableWriter::Put(const std::string& key, win32::devices::DeviceRow row) {
  // Must come before the row is moved from. Ids are kept after removal, since Save needs them to
  // clear the old row from the table.
  ownedInstanceIds_.insert(row.instanceId);
  auto it = std::find_if(rows_.begin(), rows_.end(), [&](const auto& r) { return r.first == key; });
  if (it == rows_.end()) {
    rows_.emplace_back(key, std::move(row));
  } else {
    it->second = std::move(row);
  }
  return Save();
}

bool DeviceTableWriter::Remove(const std::string& key) {
  auto it = std::find_if(rows_.begin(), rows_.end(), [&](const auto& r) { return r.first == key; });
  if (it == rows_.end() || !it->second) return true;
  // Only the value goes; the emptied slot keeps its place, so a row that returns takes its old
  // position among the others.
  it->second.reset();
  return Save();
}

bool DeviceTableWriter::RemoveAll() {
  for (auto& r : rows_) r.second.reset();
  return Save();
}

bool DeviceTableWriter::Has(const std::string& key) const {
  return std::any_of(rows_.begin(), rows_.end(), [&](const auto& r) { return r.first == key && r.second; });
}

bool DeviceTableWriter::HasAny() const {
  return std::any_of(rows_.begin(), rows_.end(), [](const auto& r) { return r.second.has_value(); });
}

bool DeviceTableWriter::SetProblem(const std::string& key, std::uint32_t problemCode) {
  hostState_[key].problemCode = problemCode;
  // Without a present row nothing is written and the result is true; the code waits and is applied
  // once the row is put.
  return !Has(key) || Save();
}

bool DeviceTableWriter::SetDriverVersion(const std::string& key, const std::string& version) {
  hostState_[key].driverVersion = version;
  return !Has(key) || Save();
}

bool DeviceTableWriter::Save() {
  win32::devices::DeviceTable table = win32::devices::Load();
  std::erase_if(table.devices, [&](const auto& d) { return ownedInstanceIds_.count(d.instanceId) > 0; });
  for (const auto& [key, row] : rows_) {
    if (!row) continue;
    // A copy takes the overrides, so setting an empty version later brings back the row's own.
    win32::devices::DeviceRow out = *row;
    if (const auto it = hostState_.find(key); it != hostState_.end()) {
      out.problemCode = it->second.problemCode;
      if (!it->second.driverVersion.empty()) out.driverVersion = it->second.driverVersion;
    }
    table.devices.push_back(std::move(out));
  }
  if (!win32::devices::Save(table)) {
    std::fprintf(stderr, "kt590-sim: cannot write the device table %s\n", win32::devices::TablePath().c_str());
    return false;
  }
  // The host's install log gets a section for each device that arrived.
  tools::LaySystemFiles();
  return true;
}

}  // namespace sim
