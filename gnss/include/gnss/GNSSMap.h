// GNSSMap: the satellite page (page 202), drawn in "GNSS_Map_Show". Its
// controls, commands and payload join it with the page's own work.
#pragma once

#include "gnss/GNSSBasic.h"

class GNSSMap : public GNSSBasic {
 public:
  static GNSSMap* GetInstance();

 private:
  GNSSMap() : GNSSBasic(202, L"GNSS_Map_Show") {}
};
