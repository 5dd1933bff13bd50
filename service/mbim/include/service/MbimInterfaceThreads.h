// The threads that an arrival or removal of the Mobile Broadband interface
// starts. They run one after the other in the order of their events, so
// that a removal followed at once by an arrival (a module reboot) ends with
// the interface connected, and a late removal never undoes the arrival.
#pragma once

// Starts the thread of one event (detached); false when it cannot start.
bool StartMbimInterfaceThread(bool arrival);
// Waits until every thread started so far has ended (for tests and the stop).
void WaitMbimInterfaceThreads();
