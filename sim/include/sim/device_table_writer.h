// The simulator's rows in the host's device table. It owns the rows it puts
// there, keeps them in a fixed order and saves the table after every change;
// rows written by anyone else are left as they are.
#pragma once

#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "win32/device_table.h"

namespace sim {

class DeviceTableWriter {
 public:
  // Adds or replaces the row under `key` (e.g. "at", "pcie"). A key keeps the
  // position it had when first put, so a restored port returns to its place.
  bool Put(const std::string& key, win32::devices::DeviceRow row);
  bool Remove(const std::string& key);
  // Takes every row of the simulator out of the table.
  bool RemoveAll();

  bool Has(const std::string& key) const;
  bool HasAny() const;

 private:
  bool Save();

  std::vector<std::pair<std::string, std::optional<win32::devices::DeviceRow>>> rows_;
  std::set<std::string> ownedInstanceIds_;  // every id this writer has put, to find its rows again
};

}  // namespace sim
