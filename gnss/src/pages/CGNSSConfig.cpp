#include "gnss/CGNSSConfig.h"

CGNSSConfig* CGNSSConfig::GetInstance() {
  // Lives until the process ends: the result pumps may still route to it.
  static CGNSSConfig* const instance = new CGNSSConfig();
  return instance;
}
