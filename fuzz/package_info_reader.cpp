// A package folder's "package_info.xml": any text gives at most the bounded
// number of packages, each text within its bound and each with the folder
// it was read from.
#include <cstdint>
#include <list>

#include "FuzzInput.h"
#include "fwswitch/PackageInfoReader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::list<CarrierPackage> packages;
  fwswitch::ReadPackageInfo(reinterpret_cast<const char*>(data), size, L"D:\\pkg", packages);
  FUZZ_CHECK(packages.size() <= fwswitch::kMaxCarriersPerFile);
  for (const CarrierPackage& p : packages) {
    FUZZ_CHECK(p.folder == L"D:\\pkg");
    for (const CStringW* text : {&p.carrierId, &p.fwImage, &p.custPack})
      FUZZ_CHECK(static_cast<std::size_t>(text->GetLength()) <= fwswitch::kMaxPackageTextChars);
  }
  return 0;
}
