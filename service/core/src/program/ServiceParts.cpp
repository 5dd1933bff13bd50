#include "service/ServiceParts.h"

#include "service/MbnStateQueries.h"
#include "service/ServiceHooks.h"

void InstallServiceParts() {
  ServiceHooks& h = Hooks();
  if (!h.InitHistoryEventState) h.InitHistoryEventState = InitHistoryEventState;
}
