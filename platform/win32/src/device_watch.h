// The device watch: one thread of the layer that follows the device table
// file with inotify while anyone subscribes, compares each new table with the
// last one, and hands the changes, in order, to every subscriber.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "win32/device_table.h"
#include "win32/types.h"

namespace win32::devices::detail {

struct DeviceEvent {
  enum class Kind {
    InterfaceRemoval,    // an interface stopped being active
    PortRemoval,         // a COM port went away
    InstanceRemoved,     // a device left the tree
    InstanceEnumerated,  // a device entered the tree
    InstanceStarted,     // a device in the tree started
    PortArrival,         // a COM port came
    InterfaceArrival,    // an interface became active
    NodesChanged,        // the last event of every batch that has others
  };
  Kind kind;
  GUID interfaceClass{};  // interface events
  std::string name;       // interface path, port name ("COM7") or instance id
};

// The changes from one table to the next: first every removal, row by row in
// the old table's order (a row's interfaces, then its port, then the
// device), then every arrival in the new table's order (the device
// enumerated, started, its port, then its interfaces), then NodesChanged.
// Nothing when nothing of that changed.
std::vector<DeviceEvent> DiffTables(const DeviceTable& before, const DeviceTable& after);

using SubscriptionId = std::uint64_t;
using EventHandler = std::function<void(const DeviceEvent&)>;

// Starts the watch with the first subscription (and follows the host root to
// its current place when it moved). The handler runs on the watch thread,
// without locks of the layer held, one event at a time.
SubscriptionId Subscribe(EventHandler handler);
// After it returns the handler is not called again and is not running
// (unless Unsubscribe was called by the handler itself). The last one stops
// the watch.
void Unsubscribe(SubscriptionId id);

}  // namespace win32::devices::detail
