// How the flash flows form the paths of a package's images, and how a
// CustPack is matched to a carrier id.
#pragma once

#include "mfc/cstring.h"

namespace fwswitch {

// A "file" attribute is a name inside the package folder, unless it holds a
// drive letter ("X:") or begins with a backslash: then it is taken as it
// stands. An empty name gives an empty path.
CStringW ImagePath(const CStringW& folder, const CStringW& file);

// True when the file name of the path (what follows its last backslash or
// slash) holds the carrier id as a whole number: a run of digits that is not
// part of a longer run. An empty id matches every path.
bool CustPackHoldsCarrierId(const CStringW& custPath, const CStringW& carrierId);

// The leading decimal number of a text after blanks, with an optional sign;
// 0 when there are no digits. Saturates at the int range.
int LeadingNumber(const wchar_t* text);
int LeadingNumber(const CStringW& text);

}  // namespace fwswitch
