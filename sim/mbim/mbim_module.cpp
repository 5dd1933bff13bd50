#include "mbim_module.h"

#include "debug_port_rows.h"
#include "mbim_rows.h"
#include "sim/device_rows.h"
#include "sim/row_names.h"

namespace sim {

MbimModule::MbimModule(EventLoop& loop, const CommandTable& atCommands, ModuleState& module, DeviceTableWriter& table)
    : table_(table), at_(atCommands, module), device_(loop, at_, module) {
  device_.function().extensions().onDebugPortsChanged = [this](std::uint32_t ports) { ApplyDebugPorts(ports); };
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
  if (table_.Has(kAdapterRow)) PutAdapterRow();
  ApplyDebugPorts(0);
}

void MbimModule::LeaveBus() {
  device_.Close();
  ApplyDebugPorts(0);
  table_.Remove(kAdapterRow);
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
  if (droppedPorts_.count(row)) return "port " + row + " is already dropped";
  if (!table_.Has(row)) return "port " + row + " is switched off";
  droppedPorts_.insert(row);
  table_.Remove(row);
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
  ApplyDebugPorts(device_.state().debugPorts);
  return {};
}

void MbimModule::ApplyDebugPorts(std::uint32_t ports) {
  for (const auto& p : DebugPorts()) {
    const bool want = (ports & p.bit) != 0 && device_.present() && !droppedPorts_.count(p.key);
    if (want && !table_.Has(p.key)) table_.Put(p.key, MakeDebugPortRow(p));
    if (!want && table_.Has(p.key)) table_.Remove(p.key);
  }
}

}  // namespace sim
