// Whether the machine has modern standby (always-on, always-connected
// standby), as its power capabilities report it. The screen notifications and
// the no-internet-access scenario depend on it.
#pragma once

// Asks the power capabilities, stores the answer in g_bModernStandby, logs
// "Support AOAC" or "NONE AOAC" and returns it; a failed query counts as no
// modern standby.
bool CheckModernStandbyCapability();
