#include "mbim_module.h"

#include "debug_port_rows.h"
#include "mbim_rows.h"
#include "sim/device_rows.h"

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
  if (table_.Has("pcie")) PutAdapterRow();
  ApplyDebugPorts(0);
}

void MbimModule::PutAdapterRow() {
  table_.Put("pcie", WithMbimInterfaces(MakePcieAdapterRow(), device_.present() ? device_.path() : ""));
}

void MbimModule::ApplyDebugPorts(std::uint32_t ports) {
  for (const auto& p : DebugPorts()) {
    const bool want = (ports & p.bit) != 0 && device_.present();
    if (want && !table_.Has(p.key)) table_.Put(p.key, MakeDebugPortRow(p));
    if (!want && table_.Has(p.key)) table_.Remove(p.key);
  }
}

}  // namespace sim
