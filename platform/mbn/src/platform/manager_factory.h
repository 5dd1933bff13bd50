// The classes CoCreateInstance can make: the four Mobile Broadband managers.
#pragma once

#include "mbn/com.h"

namespace mbn::detail {

// A new manager with one reference, or null for an unknown class.
IUnknown* CreateManager(const CLSID& clsid);

}  // namespace mbn::detail
