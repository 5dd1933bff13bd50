// Puts the service's own parts into the hook table where no one (a test's
// recorder, say) has put anything yet. The program calls it before it runs.
#pragma once

void InstallServiceParts();
