#include "module_info/moduleInfoPCIOT_ESIM.h"

moduleInfoPCIOT_ESIM* moduleInfoPCIOT_ESIM::GetInstance() {
  // Lives until the process ends: the result pumps may still route to it.
  static moduleInfoPCIOT_ESIM* const instance = new moduleInfoPCIOT_ESIM();
  return instance;
}
