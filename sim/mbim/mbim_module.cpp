/*
 * Keeps the device table in step with the module's MBIM adapter and debug ports. BringUp opens the
 * MBIM device before it applies the port mask, because ApplyDebugPorts raises no port while the
 * device is absent. A trace-port command reaches ApplyDebugPorts through the callback set in the
 * constructor. Dropped rows are remembered apart from the mask, so RestoreRow can bring back what
 * the mask still asks for.
 */
#include "mbim_module.h"

#include "debug_port_rows.h"
#include "mbim_rows.h"
#include "sim/device_rows.h"
#include "sim/row_names.h"

namespace sim {

MbimModule::MbimModule(EventLoop& loop, const CommandTable& atCommands, ModuleState& module, DeviceTableWriter& table)
    : loop_(loop),
      table_(table),
      at_(atCommands, module),
      device_(loop, at_, module),
      atDebug_(loop, "AT debug", atCommands, module),
      md_(loop),
      sap_(loop) {
  // The true marks a switch ordered by the host; only then do arrival delays count, not at
  // start-up or on a restore.
  device_.function().extensions().onDebugPortsChanged = [this](std::uint32_t ports) { ApplyDebugPorts(ports, true); };
}

std::string MbimModule::OpenTty(const std::string& key) {
  std::string error;
  if (key == "debug-at") return atDebug_.Open(error) ? atDebug_.path() : std::string();
  if (key == "debug-md") return md_.Open(error) ? md_.path() : std::string();
  if (key == "debug-sap") return sap_.Open(error) ? sap_.path() : std::string();
  return {};
}

void MbimModule::CloseTty(const std::string& key) {
  if (key == "debug-at") atDebug_.Close();
  if (key == "debug-md") md_.Close();
  if (key == "debug-sap") sap_.Close();
}

void MbimModule::RemovePort(const std::string& key) {
  // The row goes first, so the table does not name a tty that is already closed.
  table_.Remove(key);
  CloseTty(key);
}

std::string MbimModule::DelayArrival(const std::string& row, std::chrono::milliseconds delay) {
  bool known = false;
  for (const auto& p : DebugPorts()) known = known || row == p.key;
  if (!known) return "unknown debug port " + row;
  if (delay.count() == 0)
    arrivalDelays_.erase(row);
  else
    arrivalDelays_[row] = delay;
  return {};
}

std::string MbimModule::BringUp() {
  std::string error;
  if (!device_.Open(error)) return "MBIM: " + error;
  PutAdapterRow();
  // A module starts with the ports of its USB profile.
  device_.state().debugPorts = device_.state().usbProfile;
  ApplyDebugPorts(device_.state().debugPorts);
  return {};
}

void MbimModule::TakeDown() {
  device_.Close();
  // The adapter stays listed, now without an MBIM path, since the device was closed just before;
  // LeaveBus removes the row instead.
  if (table_.Has(kAdapterRow)) PutAdapterRow();
  ApplyDebugPorts(0);
}

void MbimModule::LeaveBus() {
  device_.Close();
  ApplyDebugPorts(0);
  table_.Remove(kAdapterRow);
  // Forgetting the drops lets the next BringUp list the adapter and its ports again.
  adapterDropped_ = false;
  droppedPorts_.clear();
}

void MbimModule::PutAdapterRow() {
  if (adapterDropped_) return;
  table_.Put(kAdapterRow, WithMbimInterfaces(MakePcieAdapterRow(), device_.present() ? device_.path() : ""));
}

bool MbimModule::Owns(const std::string& row) const {
  if (row == kAdapterRow) return true;
  for (const auto& p : DebugPorts())
    if (row == p.key) return true;
  return false;
}

std::string MbimModule::DropRow(const std::string& row) {
  if (row == kAdapterRow) {
    if (adapterDropped_) return "row " + row + " is already dropped";
    adapterDropped_ = true;
    table_.Remove(kAdapterRow);
    return {};
  }
  // Asked before the table, because a dropped port has no row either and would be reported as
  // switched off.
  if (droppedPorts_.count(row)) return "port " + row + " is already dropped";
  if (!table_.Has(row)) return "port " + row + " is switched off";
  droppedPorts_.insert(row);
  RemovePort(row);
  return {};
}

std::string MbimModule::RestoreRow(const std::string& row) {
  if (row == kAdapterRow) {
    if (!adapterDropped_) return "row " + row + " is present";
    adapterDropped_ = false;
    PutAdapterRow();
    return {};
  }
  if (!droppedPorts_.erase(row)) return table_.Has(row) ? "port " + row + " is present" : "port " + row + " is switched off";
  // The port returns only if its bit is still set in the running mask.
  ApplyDebugPorts(device_.state().debugPorts);
  return {};
}

void MbimModule::ApplyDebugPorts(std::uint32_t ports, bool switched) {
  for (const auto& p : DebugPorts()) {
    const std::string key = p.key;
    const bool want = (ports & p.bit) != 0 && device_.present() && !droppedPorts_.count(key);
    if (!want) {
      // A port switched off while it waits must lose its timer as well.
      if (auto held = heldBack_.find(key); held != heldBack_.end()) {
        loop_.Cancel(held->second);
        heldBack_.erase(held);
      }
      if (table_.Has(key)) RemovePort(key);
      continue;
    }
    if (table_.Has(key) || heldBack_.count(key)) continue;
    if (auto delay = arrivalDelays_.find(key); switched && delay != arrivalDelays_.end()) {
      // The entry is erased first, or the port would still count as waiting and be skipped. The
      // mask is read anew, so the state at expiry decides.
      heldBack_[key] = loop_.After(delay->second, [this, key] {
        heldBack_.erase(key);
        ApplyDebugPorts(device_.state().debugPorts);
      });
      // A delay serves one arrival and must be ordered again for the next.
      arrivalDelays_.erase(delay);
      continue;
    }
    const std::string tty = OpenTty(key);
    table_.Put(key, MakeDebugPortRow(p, tty));
  }
}

}  // namespace sim
