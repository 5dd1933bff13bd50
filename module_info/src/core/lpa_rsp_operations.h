// The remote-provisioning operations behind the notification, download and
// server-address exports. Each runs inside the export's card connection.
#pragma once

#include "core/lpa_api.h"

bool lpaManagerSendPendingNotification(const LpaCallbacks* callbacks, LpaOperationCounters* counters);
bool lpaManagerDownloadProfileByActivationCode(const char* activationCode, const char* confirmationCode,
                                               const LpaCallbacks* callbacks, LpaOperationCounters* counters);
bool lpaManagerDownloadProfileWithDefaultSMDPAddress(const LpaCallbacks* callbacks, LpaOperationCounters* counters);
bool lpaManagerDownloadProfileWithSMDSAddress(const LpaCallbacks* callbacks, LpaOperationCounters* counters);
bool lpaManagerES10a_GetSMDPAddress(LpaServerAddress* address);
bool lpaManagerES10a_GetSMDSAddress(LpaServerAddress* address);
bool lpaManagerES10a_SetDefaultDpAddress(const char* address);
