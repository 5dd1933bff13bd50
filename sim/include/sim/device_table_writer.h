// The simulator's rows in the host's device table. It owns the rows it puts
// there, keeps them in a fixed order and saves the table after every change;
// rows written by anyone else are left as they are.
#pragma once

#include <cstdint>
#include <map>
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

  // What the host made of a row, kept across puts, drops and reboots: the
  // problem number its node is left with (0 clears it; a node with a
  // problem stays in the tree but enables no interface) and the driver
  // version installed for it (empty: the row's own).
  bool SetProblem(const std::string& key, std::uint32_t problemCode);
  bool SetDriverVersion(const std::string& key, const std::string& version);

 private:
  struct HostState {
    std::uint32_t problemCode = 0;
    std::string driverVersion;
  };

  bool Save();

  std::vector<std::pair<std::string, std::optional<win32::devices::DeviceRow>>> rows_;
  std::map<std::string, HostState> hostState_;  // by key
  std::set<std::string> ownedInstanceIds_;  // every id this writer has put, to find its rows again
};

}  // namespace sim
