#include "service/YellowBang.h"

#include "service/ServiceHooks.h"
#include "service/ServiceSettings.h"

bool IsYellowBangCode(uint32_t problemCode) {
  // 21: to be removed, 22: disabled, 54: being reset; the device is fine.
  return problemCode != 0 && problemCode != 21 && problemCode != 22 && problemCode != 54;
}

void CheckYellowBang(uint32_t problemCode) {
  if (g_settings.isServiceLogging == 1 && IsYellowBangCode(problemCode)) CallHook(Hooks().StartYellowBangTimer);
}
