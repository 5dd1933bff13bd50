#include "sim/flash_port_row.h"

#include "mbim/debug_port_rows.h"
#include "module_ids/ModuleUsbIds.h"
#include "sim/row_names.h"

namespace sim {

win32::devices::DeviceRow MakeFlashPortRow(const std::string& tty) {
  // A port function of its own, like the debug ports; in download mode the
  // module's flash port answers on the tty behind it.
  const DebugPortIdentity flash{0, kFlashRow, "KT590 Flash Port", 0, kFlashPortCom,
                                module_ids::kBuiltInUsbIds[module_ids::kFlashPort]};
  win32::devices::DeviceRow row = MakeDebugPortRow(flash);
  row.tty = tty;
  for (auto& i : row.interfaces) i.node = tty;
  return row;
}

}  // namespace sim
