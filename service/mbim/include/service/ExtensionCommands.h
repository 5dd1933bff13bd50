// The maker's MBIM device-service extension commands. Each sends one set or
// query to a fixed service UUID and CID with a payload of little-endian u32
// fields, waits a fixed time-out and returns the exported call's HRESULT
// (0x80548212 included) unless stated.
#pragma once

#include <cstdint>

#include "win32/types.h"

// Device services, in the letter case they are sent with.
inline constexpr const wchar_t* kAtTunnelServiceId = L"{DA138C64-6515-4893-92B2-A1E1CA7C81CA}";
inline constexpr const wchar_t* kTracePortServiceId = L"{59a7f323-fe5a-4301-b185-b8ea9e6167b7}";
inline constexpr const wchar_t* kUsbProfileServiceId = L"{fa142322-166b-4fd9-89f0-99be90ae8e3d}";
inline constexpr const wchar_t* kFirmwareUpdateServiceId = L"{0ED374CB-F835-4474-BC11-3B3FD76F5641}";
inline constexpr const wchar_t* kToolsServiceId = L"{4ADA4962-B988-46C3-87A7-97F20F994ABB}";

// The trace-port and USB-profile sets' status that callers count as accepted.
constexpr HRESULT kPortSwitchPending = static_cast<HRESULT>(0x80548212u);

constexpr std::size_t kExtensionAnswerSize = 4096;
constexpr std::size_t kAtTunnelPayloadSize = 1024;
constexpr std::size_t kAtTunnelTextSize = 512;
// A valid answer holds 1 to 4094 bytes.
constexpr std::uint32_t kMaxExtensionAnswer = 4094;

// Payload fields.
void WriteU32(BYTE* at, std::uint32_t value);
void WriteU16(BYTE* at, std::uint16_t value);
std::uint32_t ReadU32(const BYTE* at);
std::uint16_t ReadU16(const BYTE* at);

struct DipcItem {
  char name[28];  // NUL-terminated ASCII
  std::uint32_t value;
};
static_assert(sizeof(DipcItem) == 32, "dual-IPC item");

struct DipcConfig {
  std::uint32_t count;  // at most 6
  DipcItem items[6];
};

struct ModemSystemTime {
  std::uint32_t year, month, day, hour, minute, second;
};

struct TraceLevelRecord {
  std::uint32_t TraceSetCmd;
  std::uint32_t TraceValue;
};

// The AT tunnel: sends the command (its first 512 bytes in the ANSI code
// page, in a 1024-byte payload) and converts the answer into `answer`, which
// holds at least 4096 wide characters.
HRESULT ARVEN_ATTUNNEL_MBIM_Extension(const wchar_t* command, wchar_t* answer);
// The service core's AT request over MBIM: empties log.txt, connects when
// needed, runs the tunnel and copies 4096 bytes of the answer (the text
// "ERROR" when the tunnel failed) into `output` when given.
HRESULT SendAtOverMBIM(const wchar_t* command, BYTE* output);

HRESULT ARVEN_TRCSVC_MBIM_Extension(std::uint32_t portNum, std::uint32_t portStatus);
HRESULT ARVEN_TRCSVC_MBIM_Query(std::uint32_t portNum, std::uint32_t portStatus);
HRESULT ARVEN_USB_PROFILE_MBIM_Extension(std::uint32_t portNum, std::uint32_t portStatus);
HRESULT ARVEN_USB_PROFILE_MBIM_Query(std::uint32_t portNum, std::uint32_t portStatus);
HRESULT ARVEN_FWUSVC_MBIM_Extension(std::uint32_t BootMode, std::uint32_t Timeout);
// E_INVALIDARG for a count above 6.
HRESULT ARVEN_SET_ARVC_TOOLS_DUAL_IPC(DipcConfig config);
HRESULT QUERY_ARVEN_MBIM_CID_SYSTEM_TIME();
HRESULT SET_ARVEN_MBIM_CID_SYSTEM_TIME(ModemSystemTime time);
// `output` receives the answer (at most 4094 bytes) when not null.
HRESULT QUERY_ARVEN_MBIM_MARVOLTEK_TRACE_LEVEL(std::uint32_t TraceSetCmd, BYTE* output);
HRESULT SET_ARVEN_MBIM_MARVOLTEK_TRACE_LEVEL(TraceLevelRecord record);

// Wrappers that connect first.
HRESULT MbimRebootModemDownloadMode(std::uint32_t timeout);
HRESULT MbimRebootModemNormalMode();
HRESULT MbimRebootModemSetTimeout(std::uint32_t timeout);
// 1 when the set gave S_OK, else 0.
int SetDualIPC(DipcConfig config);
