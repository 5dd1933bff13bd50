// The bodies of the threads that the Mobile Broadband interface's arrival
// and removal start: the arrival connects the interface and records its
// state, the removal clears the module's versions, stops the scenarios that
// need the modem and disconnects.
#pragma once

#include "win32/types.h"

DWORD HandleMbimArrivalThread();
DWORD HandleMbimRemovalThread();
