// The transports besides COM as the connection panel uses them. MBIM is part
// of this build; META is not yet: it reports itself unavailable, so the list
// offers no META entry, and its operations answer as a module without it
// would.
#include "orvessa/ModuleTransports.h"

#include "app/ComThread_Process.h"
#include "app/MbnDeviceServiceClient.h"
#include "app/UserMessage.h"

std::atomic<int> g_bMetaConnected{0};
std::atomic<int> g_nMetaHandle{-1};

bool MbimTransportAvailable() { return true; }
bool MetaTransportAvailable() { return false; }

bool ProbeMbimAtService() {
  bool offered = false;
  if (SUCCEEDED(InitMbnClient()) && GetAtService() == S_OK && MbnClientHasInterface() && AtServiceAnswers()) {
    // Switching the transport on and off again empties the request queues.
    ComThread_Process* engine = ComThread_Process::GetInstance();
    engine->SetTransport(ComThread_Process::kTransportMbim, true);
    engine->SetTransport(ComThread_Process::kTransportMbim, false);
    offered = true;
  }
  ReleaseDeviceService();
  UninitMbnClient();
  return offered;
}

int ConnectMbimTransport() { return ComThread_Process::GetInstance()->ConnectMbim(); }

void DisconnectMbimTransport() { ComThread_Process::GetInstance()->DisconnectMbim(); }

bool SwitchToMeTaMode(int) {
  ShowUserMessage(L"SwitchToMeTaMode: META mode is not available");
  return false;
}

bool SwitchToNormalMode() {
  // No handle held: nothing to leave.
  return g_nMetaHandle.load() < 0;
}
