// The transports besides COM as the connection panel uses them: MBIM here,
// the META mode switch in MetaModeSwitch.cpp.
#include "orvessa/ModuleTransports.h"

#include "app/ComThread_Process.h"
#include "app/MbnDeviceServiceClient.h"
#include "app/UserMessage.h"

std::atomic<int> g_bMetaConnected{0};
std::atomic<int> g_nMetaHandle{-1};

bool MbimTransportAvailable() { return true; }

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
