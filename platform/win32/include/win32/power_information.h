// The power information the system's code asks for: the machine's power
// capabilities, of which only AoAc (modern standby) is known on the host.
//
// The host's facts (<host root>/facts.ini) decide:
//   [Power]
//   AoAc=1             the machine has modern standby (0: it has not); when
//                      missing, the Linux kernel's choice decides: 1 when
//                      /sys/power/mem_sleep selects suspend-to-idle ("[s2idle]")
//   QueryStatus=0xC0000001   the query fails with this status (0 or missing:
//                      it succeeds)
#pragma once

#include <string_view>

#include "win32/types.h"

using NTSTATUS = LONG;
constexpr NTSTATUS STATUS_SUCCESS = 0;
constexpr NTSTATUS STATUS_INVALID_PARAMETER = static_cast<NTSTATUS>(0xC000000D);
constexpr NTSTATUS STATUS_BUFFER_TOO_SMALL = static_cast<NTSTATUS>(0xC0000023);

enum POWER_INFORMATION_LEVEL {
  SystemPowerCapabilities = 4,
};

struct BATTERY_REPORTING_SCALE {
  DWORD Granularity;
  DWORD Capacity;
};

enum SYSTEM_POWER_STATE {
  PowerSystemUnspecified = 0,
  PowerSystemWorking = 1,
};

// 76 bytes.
struct SYSTEM_POWER_CAPABILITIES {
  BOOLEAN PowerButtonPresent;
  BOOLEAN SleepButtonPresent;
  BOOLEAN LidPresent;
  BOOLEAN SystemS1;
  BOOLEAN SystemS2;
  BOOLEAN SystemS3;
  BOOLEAN SystemS4;
  BOOLEAN SystemS5;
  BOOLEAN HiberFilePresent;
  BOOLEAN FullWake;
  BOOLEAN VideoDimPresent;
  BOOLEAN ApmPresent;
  BOOLEAN UpsPresent;
  BOOLEAN ThermalControl;
  BOOLEAN ProcessorThrottle;
  BYTE ProcessorMinThrottle;
  BYTE ProcessorMaxThrottle;
  BOOLEAN FastSystemS4;
  BOOLEAN Hiberboot;
  BOOLEAN WakeAlarmPresent;
  BOOLEAN AoAc;
  BOOLEAN DiskSpinDown;
  BYTE HiberFileType;
  BOOLEAN AoAcConnectivitySupported;
  BYTE spare3[6];
  BOOLEAN SystemBatteriesPresent;
  BOOLEAN BatteriesAreShortTerm;
  BATTERY_REPORTING_SCALE BatteryScale[3];
  SYSTEM_POWER_STATE AcOnLineWake;
  SYSTEM_POWER_STATE SoftLidWake;
  SYSTEM_POWER_STATE RtcWake;
  SYSTEM_POWER_STATE MinDeviceWakeState;
  SYSTEM_POWER_STATE DefaultLowLatencyWake;
};
using PSYSTEM_POWER_CAPABILITIES = SYSTEM_POWER_CAPABILITIES*;
static_assert(sizeof(SYSTEM_POWER_CAPABILITIES) == 76);

// SystemPowerCapabilities only: fills the output (at least 76 bytes) and
// returns STATUS_SUCCESS, or the facts' failure status. Other levels give
// STATUS_INVALID_PARAMETER, a short buffer STATUS_BUFFER_TOO_SMALL.
NTSTATUS CallNtPowerInformation(POWER_INFORMATION_LEVEL level, PVOID inputBuffer, ULONG inputBufferLength,
                                PVOID outputBuffer, ULONG outputBufferLength);

namespace win32::power {

// Whether a /sys/power/mem_sleep text selects suspend-to-idle ("s2idle" in
// brackets).
bool SelectsSuspendToIdle(std::string_view memSleep);

}  // namespace win32::power
