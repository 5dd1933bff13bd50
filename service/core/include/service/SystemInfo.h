// The host facts the service publishes in [Systeminfo] of config.ini for the
// control program: the processor's microarchitecture, the BIOS version, the
// operating-system build, the system SKU and the driver versions of the GNSS
// port and the WWAN net adapter. Each operation writes one key; a source that
// cannot be read gives "N/A" (the processor key falls back to the brand).
#pragma once

#include <cstddef>
#include <string>

class CpuInfo;

// CPUID: the codename of the processor's model when its vendor is the
// codename table's, else (or when no key matches) the brand text as it is.
void GetCPUInfo();
void GetCPUInfo(const CpuInfo& cpu);

// BIOSVER, OSVERSION and SYSTEMSKU from the registry (at most 255 bytes).
void SystemInfoGetBiosVer();
void SystemInfoGetOsVer();
void SystemInfoGetSysSku();

// GNSSVERSION from the GNSS-class row of the device table, else from the
// module-port-class GNSS row; UDEVERSION from the net-adapter row. They run at
// the start and whenever the device concerned arrives or leaves.
void SystemInfoGetGNSSVer();
void GetNetApaterDeviceVersion();

// XGENDATAVER: the text from `position` to the first CR LF (or its end; a
// lone CR or LF ends it too), each character cut to its low byte; logged and
// recorded too.
void ShowXgendataToUI(const std::wstring& text, std::size_t position);
