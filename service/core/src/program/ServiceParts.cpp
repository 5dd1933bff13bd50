#include "service/ServiceParts.h"

#include "service/EventRecorder.h"
#include "service/MbimInterfaceHandlers.h"
#include "service/MbnStateQueries.h"
#include "service/ServiceHooks.h"

void InstallServiceParts() {
  ServiceHooks& h = Hooks();
  if (!h.InitHistoryEvent) h.InitHistoryEvent = InitHistoryEvent;
  if (!h.CloseHistoryEvent) h.CloseHistoryEvent = CloseHistoryEvent;
  if (!h.InitHistoryEventState) h.InitHistoryEventState = InitHistoryEventState;
  if (!h.HandleMbimArrivalThread) h.HandleMbimArrivalThread = [] { HandleMbimArrivalThread(); };
  if (!h.HandleMbimRemovalThread) h.HandleMbimRemovalThread = [] { HandleMbimRemovalThread(); };
}
