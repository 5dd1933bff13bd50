// The pages' places in the result dispatcher: which reply handler takes a
// page's finished requests and which payload its flush sends.
#pragma once

// Registers every page that takes replies (all but 114 and the AT console,
// which the dispatcher serves itself). The pages must be bound to the skin.
void RegisterPageRoutes();
// Removes them again; once this returns no reply handler of a page runs.
void UnregisterPageRoutes();
