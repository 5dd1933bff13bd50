/*
 * Task memory comes from malloc; size zero still allocates one byte.
 */
#include "win32/task_memory.h"

#include <cstdlib>

LPVOID CoTaskMemAlloc(SIZE_T size) { return std::malloc(size ? size : 1); }
void CoTaskMemFree(LPVOID p) { std::free(p); }
