// The reader of a firmware package's "package_info.xml": the root is the
// first top-level element, its first "CarrierList" child holds one
// "Carrier" per package with the attribute "id" and the children "FWImage"
// and "CustPack", each with its attribute "file". A missing attribute or
// child reads as an empty text.
#pragma once

#include <cstddef>
#include <list>

#include "fwswitch/CarrierPackage.h"

namespace fwswitch {

// Bounds on a description: larger files are not read, further carriers and
// longer texts are left out.
inline constexpr std::size_t kMaxPackageInfoBytes = 1u << 20;
inline constexpr std::size_t kMaxCarriersPerFile = 1000;
inline constexpr std::size_t kMaxPackageTextChars = 1024;

// Appends the packages of a description held in memory (UTF-8 or the ANSI
// code page, which is UTF-8 here), each with the given folder. A text that
// does not parse adds nothing.
void ReadPackageInfo(const char* data, std::size_t size, const CStringW& folder, std::list<CarrierPackage>& out);

}  // namespace fwswitch
