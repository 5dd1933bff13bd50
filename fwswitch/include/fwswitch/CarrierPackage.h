// CarrierPackage: one "Carrier" of a package's "package_info.xml", with the
// folder the description was read from, so its images can be found again
// whichever folder was chosen last.
#pragma once

#include "mfc/cstring.h"

struct CarrierPackage {
  CStringW carrierId;
  CStringW fwImage;   // "file" of its FWImage
  CStringW custPack;  // "file" of its CustPack
  CStringW folder;    // the package folder, without a trailing backslash
};
