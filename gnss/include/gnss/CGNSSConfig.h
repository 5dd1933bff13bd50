// CGNSSConfig: the GNSS configuration page (page 201), drawn in "GNSS_Config". Its
// controls, commands and payload join it with the page's own work.
#pragma once

#include "gnss/GNSSBasic.h"

class CGNSSConfig : public GNSSBasic {
 public:
  static CGNSSConfig* GetInstance();

 private:
  CGNSSConfig() : GNSSBasic(201, L"GNSS_Config") {}
};
