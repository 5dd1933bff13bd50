// The pre-translation walk of the message loops.
#pragma once

#include "win32/window.h"

namespace mfc::detail {

// Offers the message to the objects of its window and of each parent up to
// the top-level window; TRUE when one of them took it.
BOOL WalkPreTranslateTree(MSG* msg);

}  // namespace mfc::detail
