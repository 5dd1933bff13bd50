/*
 * Writes a package folder from a list of carriers, and supplies a fixed list to try it with. One
 * pass over the carriers builds the XML text in memory and writes each image file when its name
 * first comes up; the description goes to disk last, so a failed image ends the call before the
 * description is written.
 */
#include "flash/SamplePackage.h"

#include <cstdio>
#include <filesystem>
#include <set>

#include "flash/FlashImage.h"

namespace flash {

bool WritePackage(const std::string& folder, const std::vector<PackageCarrier>& carriers) {
  std::error_code ec;
  // The error is not looked at here: without a usable folder, opening a file in it fails below.
  std::filesystem::create_directories(folder, ec);
  std::set<std::string> written;
  std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Package>\n  <CarrierList>\n";
  std::uint32_t seed = 1;
  for (const PackageCarrier& c : carriers) {
    xml += "    <Carrier id=\"" + std::to_string(c.id) + "\" ver=\"1\">\n";
    if (!c.fwFile.empty()) {
      xml += "      <FWImage file=\"" + c.fwFile + "\"/>\n";
      // For a name seen before, the && stops early: no file is written and `seed` does not
      // advance, so the first carrier's version and size count. In the sample, 20001 uses seeds 1
      // and 2, and 20002, sharing its firmware, only seed 3.
      if (written.insert(c.fwFile).second &&
          !WriteImageFile(folder + "/" + c.fwFile, ImageKind::kFirmware, c.fwVersion, 0, c.fwSize, seed++, c.damageFw))
        return false;
    }
    if (!c.custFile.empty()) {
      xml += "      <CustPack file=\"" + c.custFile + "\"/>\n";
      if (written.insert(c.custFile).second &&
          !WriteImageFile(folder + "/" + c.custFile, ImageKind::kCustPack, c.custVersion, c.custId ? c.custId : c.id,
                          c.custSize, seed++, c.damageCust))
        return false;
    }
    xml += "    </Carrier>\n";
  }
  xml += "  </CarrierList>\n</Package>\n";
  std::FILE* f = std::fopen((folder + "/package_info.xml").c_str(), "wb");
  if (!f) return false;
  const bool ok = std::fwrite(xml.data(), 1, xml.size(), f) == xml.size();
  // Closing comes first so that it happens even after a short write; it can also report a failure
  // to flush.
  return std::fclose(f) == 0 && ok;
}

std::vector<PackageCarrier> SampleCarriers() {
  const std::string a = "89590.1000.01.00.30.00", b = "89590.1000.02.00.31.00";
  std::vector<PackageCarrier> out;
  const std::uint32_t ids[] = {20001, 20002, 20003, 20004};
  for (int i = 0; i < 4; ++i) {
    PackageCarrier c;
    c.id = ids[i];
    c.fwFile = i < 2 ? "kt590_fw_a.fwx" : "kt590_fw_b.fwx";
    c.fwVersion = i < 2 ? a : b;
    c.fwSize = 2u << 20;
    c.custFile = "nvm_" + std::to_string(ids[i]) + ".fwx";
    c.custVersion = "01.00.000" + std::to_string(i + 1);
    c.custSize = 256u << 10;
    out.push_back(c);
  }
  return out;
}

}  // namespace flash
