// Switching the MBIM transport on and off.
#include "app/ComThread_Process.h"
#include "app/MbnDeviceServiceClient.h"
#include "win32/errors.h"

int ComThread_Process::ConnectMbim() {
  if (FAILED(InitMbnClient())) return 0;
  // The service must answer: a module without it cannot carry AT commands.
  if (GetAtService() != S_OK || !MbnClientHasInterface() || !AtServiceAnswers()) {
    ReleaseDeviceService();
    UninitMbnClient();
    return 0;
  }
  SetTransport(kTransportMbim, true);
  return 1;
}

void ComThread_Process::DisconnectMbim() {
  SetTransport(kTransportMbim, false);
  ReleaseDeviceService();
  UninitMbnClient();
}
