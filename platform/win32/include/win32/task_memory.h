// Task memory: the allocator that COM and the shell hand results out in
// (item id lists, GUID texts). Here it is the C heap.
#pragma once

#include "win32/types.h"

LPVOID CoTaskMemAlloc(SIZE_T size);
void CoTaskMemFree(LPVOID p);
