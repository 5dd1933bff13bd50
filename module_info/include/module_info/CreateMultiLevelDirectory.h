// Creating a folder chain: every missing folder of a narrow path, from the
// top down. The path is plain text.
#pragma once

// 1 when the folder exists or was created, 0 when a folder could not be made
// (folders made before the failure stay).
int CreateMultiLevelDirectory(const char* path);
