// "DeviceInstanceId.ini" in the install folder's Utilities folder: the
// hardware ids by which the service finds the module's devices, and the flash
// parameters. Read once at start; a missing or empty id takes its built-in
// default.
#pragma once

void ParserDeviceInstanceCfg();
