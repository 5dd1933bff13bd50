// The simulator's MBIM side as a whole: the AT tunnel's interpreter, the
// MBIM device, the endpoint interface on the network-adapter row, and the
// debug-port rows that the trace-port and USB-profile commands switch.
#pragma once

#include <set>
#include <string>

#include "engine_at_responder.h"
#include "mbim_device.h"
#include "sim/at_command_table.h"
#include "sim/device_table_writer.h"
#include "sim/event_loop.h"
#include "sim/module_state.h"

namespace sim {

class MbimModule {
 public:
  MbimModule(EventLoop& loop, const CommandTable& atCommands, ModuleState& module, DeviceTableWriter& table);

  // Opens the device on a new pty and names it in the adapter row; the debug
  // ports of the USB profile come up with it. Empty on success, else why not.
  std::string BringUp();
  // Closes the device (the host sees a hang-up), takes the endpoint out of
  // the adapter row and the debug ports out of the table.
  void TakeDown();
  // The adapter row with the endpoint as it stands (none while dropped).
  void PutAdapterRow();

  // The rows of this side by name: the adapter (kAdapterRow) and the debug
  // ports ("debug-md", ...).
  bool Owns(const std::string& row) const;
  // A dropped row stays out of the table, whatever the ports switched on,
  // until it is restored; a restored debug port is back while it is switched
  // on. Empty on success, else why not.
  std::string DropRow(const std::string& row);
  std::string RestoreRow(const std::string& row);
  // The PCIe function leaves the bus: the device closes and the adapter
  // row goes with every debug port; drops are forgotten, as the module
  // comes back afresh with BringUp.
  void LeaveBus();

  MbimDevice& device() { return device_; }

 private:
  void ApplyDebugPorts(std::uint32_t ports);

  DeviceTableWriter& table_;
  bool adapterDropped_ = false;
  std::set<std::string> droppedPorts_;
  EngineAtResponder at_;
  MbimDevice device_;
};

}  // namespace sim
