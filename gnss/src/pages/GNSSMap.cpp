#include "gnss/GNSSMap.h"

GNSSMap* GNSSMap::GetInstance() {
  // Lives until the process ends: the result pumps may still route to it.
  static GNSSMap* const instance = new GNSSMap();
  return instance;
}
