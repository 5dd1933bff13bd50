#include "sim/flash_port_row.h"

#include "mbim/debug_port_rows.h"
#include "module_ids/ModuleUsbIds.h"
#include "sim/row_names.h"

namespace sim {

win32::devices::DeviceRow MakeFlashPortRow() {
  // A port function of its own, like the debug ports: no tty, nothing
  // answers on it.
  const DebugPortIdentity flash{0, kFlashRow, "KT590 Flash Port", 0, kFlashPortCom,
                                module_ids::kBuiltInUsbIds[module_ids::kFlashPort]};
  return MakeDebugPortRow(flash);
}

}  // namespace sim
