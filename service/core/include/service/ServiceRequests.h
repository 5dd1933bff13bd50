// Fills the flash and port-configuration workers' hook entries with the
// requests they serve.
#pragma once

void InstallServiceRequests();
