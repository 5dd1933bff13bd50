/*
 * Fills the flash and port-config entries of the shared hook table with their handlers.
 */
#include "service/ServiceRequests.h"

#include "service/FlashRequests.h"
#include "service/PortConfigRequests.h"
#include "service/ServiceHooks.h"

void InstallServiceRequests() {
  ServiceHooks& h = Hooks();
  h.ServeFlashRequest = ServeFlashRequest;
  h.ServePortConfigRequest = ServePortConfigRequest;
}
