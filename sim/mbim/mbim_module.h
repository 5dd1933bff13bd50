// The simulator's MBIM side as a whole: the AT tunnel's interpreter, the
// MBIM device, the endpoint interface on the network-adapter row, and the
// debug-port rows that the trace-port and USB-profile commands switch.
#pragma once

#include <map>
#include <set>
#include <string>

#include "engine_at_responder.h"
#include "mbim_device.h"
#include "md_logging_port.h"
#include "sap_console_port.h"
#include "sim/sim_port.h"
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

  // The debug ports that answer on a tty while present: the AT debug port
  // (the AT table, from the same module state), the MD logging port and
  // the sAP console.
  SimPort& atDebugPort() { return atDebug_; }
  MdLoggingPort& mdLoggingPort() { return md_; }
  SapConsolePort& sapPort() { return sap_; }
  // The next time a trace-port command switches the debug port `row` on,
  // its row appears after `delay` instead of at once. Empty, or why not.
  std::string DelayArrival(const std::string& row, std::chrono::milliseconds delay);

 private:
  // `switched`: the change came from a trace-port command.
  void ApplyDebugPorts(std::uint32_t ports, bool switched = false);
  // Opens the port's pty; its tty, or empty for a port without one.
  std::string OpenTty(const std::string& key);
  void CloseTty(const std::string& key);
  void RemovePort(const std::string& key);

  EventLoop& loop_;
  DeviceTableWriter& table_;
  bool adapterDropped_ = false;
  std::set<std::string> droppedPorts_;
  EngineAtResponder at_;
  MbimDevice device_;
  SimPort atDebug_;
  MdLoggingPort md_;
  SapConsolePort sap_;
  std::map<std::string, std::chrono::milliseconds> arrivalDelays_;  // ordered, not yet used
  std::map<std::string, EventLoop::TimerId> heldBack_;             // switched on, row not yet there
};

}  // namespace sim
