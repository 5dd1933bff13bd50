// The eSIM page's driver scan: the present devices of the module, found by
// their hardware-id fragments, with their names and the versions of their
// compatible drivers, and the version shown for the module type.
#pragma once

#include <vector>

#include "mfc/cstring.h"
#include "win32/types.h"

struct EsimDevice {
  CStringW name;     // device description, else friendly name
  CStringW version;  // "a.b.c.d", 0.0.0.0 without a compatible driver
};

// The hardware-id fragments of the module's devices, in the order tried.
const std::vector<const wchar_t*>& EsimDeviceIdTable();
// True when the instance id holds one of the fragments (case as given).
bool IsEsimModuleDevice(const CStringW& instanceId);
// The four 16-bit parts, highest first, in decimal, joined by ".".
CStringW FormatDriverVersion(ULONGLONG version);
// Every present device with an interface that is the module's, in order.
std::vector<EsimDevice> ScanEsimDevices();
// The version of the first device, in device order, whose upper-cased name
// holds the first fragment of the module type's list that any device holds;
// empty for an unknown type or no match.
CStringW FindEsimDriverVersion(const std::vector<EsimDevice>& devices, int moduleType);
