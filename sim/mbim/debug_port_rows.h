// Device-table rows of the module's debug ports, one per DebugPortMask bit:
// 1 AT debug, 2 MD logging, 4 sAP logging, 8 ADB, 16 NPT logging, 32 META,
// 64 full RAM dump, 256 GNSS test. Each is a port function of the module's
// USB device (its built-in id) with an interface of the module-port class. The
// GNSS test port's name holds "QUVE GNSS", by which the workbench finds a GNSS
// port. The AT debug, MD logging and sAP logging ports carry the tty of their
// pty (the interface's node); the others carry none. Bit 128 (GNSS) is the
// simulator's own GNSS port, which stays as it is. The flash port's row is
// made the same way.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "win32/device_table.h"

namespace sim {

struct DebugPortIdentity {
  std::uint32_t bit;
  const char* key;   // device-table key, e.g. "debug-md"
  const char* name;  // friendly name before " (COMn)"
  int interfaceNumber;
  int comNumber;
  const char* usbId;  // the port function's USB id
};

const std::vector<DebugPortIdentity>& DebugPorts();
// `tty` (empty: none) is the COM port's tty and the interface's node.
win32::devices::DeviceRow MakeDebugPortRow(const DebugPortIdentity& port, const std::string& tty = {});

}  // namespace sim
