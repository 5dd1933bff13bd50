// The Mobile Broadband managers, which this layer registers in the COM class
// table.
#pragma once

#include "com/com.h"

namespace mbn::detail {

// A new manager with one reference, or null for an unknown class.
IUnknown* CreateManager(const CLSID& clsid);

}  // namespace mbn::detail
