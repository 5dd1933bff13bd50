// The port-configuration requests a control program writes into config.ini:
// a trace filter file for the MD logging port, a switch of the modem's debug
// ports (at once or after its next reboot), the dual-IPC configuration and
// one AT command. Each wake-up of the port-configuration thread serves every
// pending request once, in that order, and answers it in config.ini.
#pragma once

#include <cstdint>
#include <functional>

#include "service/ExtensionCommands.h"
#include "win32/types.h"

// What the requests call in the Mobile Broadband client and the MD logging
// port; tests put fakes in place.
struct PortRequestLinks {
  std::function<int()> ConnectOnce;
  std::function<HRESULT(std::uint32_t portNum, std::uint32_t portStatus)> TracePort, UsbProfile;
  std::function<HRESULT(const DipcConfig& config)> DualIpc;
  std::function<int(const char* path)> SendFilterBin;
  std::function<HRESULT(const wchar_t* command, BYTE* answer)> SendAtOverMbim;
};
PortRequestLinks& PortRequests();

// The ports a DebugPortMask can name.
inline constexpr std::uint32_t kAllDebugPortsMask = 511;
// How long the thread waits for the AT request's worker (10,000 ms), and
// after the stop request how much longer (2000 ms); tests shorten them.
extern DWORD g_atRequestBoundMs;
extern DWORD g_atStopGraceMs;

// One wake-up of the port-configuration thread.
void ServePortConfigRequest();
int HandleDebugPortConfiguration();
int HandleDebugPortSwitch();
int HandleSetDipcConfig();
// Runs the AT request's worker within the bounds above.
void ServeAtCommandRequest();
