// The connection panel's view of the module's transports besides COM: the
// MBIM device service that tunnels AT commands and the META test mode. Each
// reports whether it is available in this build; the connection list offers
// an entry for a transport only when it is.
#pragma once

#include <atomic>

// 1 while META mode is on; the META connection handle (-1 when none).
extern std::atomic<int> g_bMetaConnected;
extern std::atomic<int> g_nMetaHandle;

bool MbimTransportAvailable();
bool MetaTransportAvailable();

// Start-up probe: true when the module offers the AT device service over
// MBIM (the client is released again).
bool ProbeMbimAtService();
// 1 when MBIM became the active transport, 0 when that is not possible.
int ConnectMbimTransport();
// Idles the MBIM transport and releases its client.
void DisconnectMbimTransport();

// META mode on the COM port / back to normal mode; false after telling the
// user why not.
bool SwitchToMeTaMode(int portNumber);
bool SwitchToNormalMode();
