// Wakes the threads that wait for a row of the device table to change (the
// wait for the ADB port).
#pragma once

void SignalDeviceRowChange();
