// Firmware packages of the project's own: a folder with "package_info.xml"
// and the image files it names.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace flash {

struct PackageCarrier {
  std::uint32_t id = 0;
  std::string fwFile;        // empty: the carrier has no FWImage element
  std::string fwVersion;
  std::uint64_t fwSize = 0;
  std::string custFile;      // empty: no CustPack element
  std::string custVersion;
  std::uint64_t custSize = 0;
  std::uint32_t custId = 0;  // the carrier the CustPack is for (0: the carrier's own)
  bool damageFw = false;
  bool damageCust = false;
};

// Writes the carriers' images (a FW file named by several carriers is
// written once) and the description. False when something cannot be
// written.
bool WritePackage(const std::string& folder, const std::vector<PackageCarrier>& carriers);

// The sample package: four carriers, two FW images each shared by two of
// them, one CustPack per carrier named after its id.
std::vector<PackageCarrier> SampleCarriers();

}  // namespace flash
