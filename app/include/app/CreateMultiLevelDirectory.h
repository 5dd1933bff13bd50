// Creates every missing folder of a path given in the ANSI code page, from
// the first part to the last. A drive prefix and an existing entry of a
// needed name count as present. Returns 1 when the whole path exists
// afterwards, 0 at the first folder that cannot be made (folders made before
// it stay).
#pragma once

int CreateMultiLevelDirectory(const char* path);
