// The remote-provisioning operations are not built yet: each fails with the
// processing error and a log line, after the export has opened the card
// connection as it will then.
#include "core/lpa_rsp_operations.h"

#include "core/lpa_error.h"
#include "core/lpa_es10b.h"
#include "core/lpa_log.h"

namespace {

bool NotBuilt(const char* name) {
  lpaLogMessage(LPA_LOG_ERR, "%s: remote provisioning is not available in this build", name);
  lpaSetLastErrorCode(LPA_ERROR_PROCESSING_ERROR);
  return false;
}

}  // namespace

bool lpaManagerDownloadProfileByActivationCode(const char*, const char*, const LpaCallbacks*, LpaOperationCounters*) {
  return NotBuilt("lpaDownloadProfile");
}
bool lpaManagerDownloadProfileWithDefaultSMDPAddress(const LpaCallbacks*, LpaOperationCounters*) {
  return NotBuilt("lpaDownloadProfileWithDefaultSMDPAddress");
}
bool lpaManagerDownloadProfileWithSMDSAddress(const LpaCallbacks*, LpaOperationCounters*) {
  return NotBuilt("lpaDownloadProfileWithSMDSAddress");
}
bool lpaManagerES10a_GetSMDPAddress(LpaServerAddress* address) { return lpaManagerGetSMDPAddress(address); }
bool lpaManagerES10a_GetSMDSAddress(LpaServerAddress* address) { return lpaManagerGetSMDSAddress(address); }
bool lpaManagerES10a_SetDefaultDpAddress(const char* address) { return lpaManagerSetDefaultSMDPAddress(address); }
