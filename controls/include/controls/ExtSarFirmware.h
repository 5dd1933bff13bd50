// g_bExtSarFirmware: 1 once the module's configuration-element version
// carries one of the extended-SAR variant codes; never cleared while the
// program runs. The common-information page sets it; the power-table list
// reads it each time it applies a row or a table type.
#pragma once

#include <atomic>

extern std::atomic<int> g_bExtSarFirmware;
