// The MBIM and META transports are not part of this build: they report
// themselves unavailable, so the connection list offers only COM ports, and
// their operations answer as a module without them would.
#include "orvessa/ModuleTransports.h"

#include "app/ComThread_Process.h"
#include "app/UserMessage.h"

std::atomic<int> g_bMetaConnected{0};
std::atomic<int> g_nMetaHandle{-1};

bool MbimTransportAvailable() { return false; }
bool MetaTransportAvailable() { return false; }

bool ProbeMbimAtService() { return false; }

int ConnectMbimTransport() { return 0; }

void DisconnectMbimTransport() { ComThread_Process::GetInstance()->SetTransport(ComThread_Process::kTransportMbim, false); }

bool SwitchToMeTaMode(int) {
  ShowUserMessage(L"SwitchToMeTaMode: META mode is not available");
  return false;
}

bool SwitchToNormalMode() {
  // No handle held: nothing to leave.
  return g_nMetaHandle.load() < 0;
}
