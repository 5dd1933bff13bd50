/*
 * Holds one process-wide atomic integer, zero at start, needing no lock.
 */
#include "controls/ExtSarFirmware.h"

std::atomic<int> g_bExtSarFirmware{0};
