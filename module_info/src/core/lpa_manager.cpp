/*
 * Opens the path to the card's ISD-R, closes it again, and passes execution errors from the HTTP
 * medium to the application. Connecting goes through context, reader and selection in that order;
 * closing disconnects the reader before it releases the context. g_isdrSelected records that the
 * selection succeeded, and g_appCallbacks decides whether an error event has a receiver. Failures
 * are left in the last error code.
 */
#include "core/lpa_manager.h"

#include <chrono>
#include <thread>

#include "core/apdu_storedata.h"
#include "core/lpa_error.h"
#include "core/lpa_log.h"
#include "driver/httpmedia_manager.h"
#include "driver/semedia_manager.h"

namespace {

bool g_isdrSelected = false;
// Only the pointer is kept, so the caller's table must stay alive until it is replaced or cleared.
const LpaCallbacks* g_appCallbacks = nullptr;

bool Accepted(std::uint16_t sw) { return sw == 0x9000 || (sw & 0x6100) == 0x6100 || (sw & 0x9100) == 0x9100; }

}  // namespace

void lpaManagerSetApplicationCallbacks(const LpaCallbacks* callbacks) {
  // A table without the error callback counts as none, and it also removes one set before.
  g_appCallbacks = callbacks && callbacks->appEventExecutionErrorCallback ? callbacks : nullptr;
}

void lpaManagerClearApplicationCallbacks(void) { g_appCallbacks = nullptr; }

const LpaCallbacks* lpaManagerApplicationCallbacks(void) { return g_appCallbacks; }

void _lpaManagerEventExecutionErrorCallback(const LpaExecutionErrorEvent* event) {
  lpaLogMessage(LPA_LOG_DEB, "++ _lpaManagerEventExecutionErrorCallback(...)");
  if (g_appCallbacks && g_appCallbacks->appEventExecutionErrorCallback && event) {
    lpaLogMessage(LPA_LOG_DEB, "send Event to appEventExecutionErrorCallback ...");
    g_appCallbacks->appEventExecutionErrorCallback(g_appCallbacks->context, event);
  }
}

bool lpaManagerInitializeHttpMedia(void) {
  if (!httpMediaManagerInitialize()) return false;
  // Registered once for the medium; the application's table is looked up at each event, so it can
  // be set or cleared later without registering again.
  httpMediaManagerSetCallbackEventExecutionError(_lpaManagerEventExecutionErrorCallback);
  return true;
}

bool _lpaManagerUnselectISDRAndDisconnectReader(void) {
  // Cleared whatever happens below, so that the next connection sends the selection again.
  g_isdrSelected = false;
  if (seMediaManagerIsConnected() && !seMediaManagerDisconnect()) lpaSetLastErrorCode(LPA_ERROR_SE_MEDIA_READER_NOT_DISCONNECTED);
  // The context is released only once the reader is disconnected. If the disconnect fails, the
  // context stays and the result is false; with nothing open, no step runs and the result is true.
  if (!seMediaManagerIsConnected() && seMediaManagerIsContextEstablished() && !seMediaManagerReleaseContext())
    lpaSetLastErrorCode(LPA_ERROR_SE_MEDIA_READER_NOT_DISCONNECTED);
  return !seMediaManagerIsContextEstablished();
}

bool _lpaManagerConnectReaderAndSelectISDR(void) {
  if (!seMediaManagerIsInitialized()) {
    lpaLogMessage(LPA_LOG_ERR, "SEMedia not initialized !");
    lpaSetLastErrorCode(LPA_ERROR_SE_MEDIA_NOT_INITIALIZED);
    return false;
  }
  // A context left from an earlier operation is torn down first, so that each connection starts
  // anew.
  if (seMediaManagerIsContextEstablished()) {
    lpaLogMessage(LPA_LOG_WAR, "seMediaManagerIsContextEstablished() = true -> do _lpaManagerUnselectISDRAndDisconnectReader() ...");
    _lpaManagerUnselectISDRAndDisconnectReader();
    if (seMediaManagerIsContextEstablished()) {
      lpaLogMessage(LPA_LOG_ERR, "SEMedia context not released !");
      lpaSetLastErrorCode(LPA_ERROR_SE_MEDIA_CONTEXT_NOT_RELEASED);
      return false;
    }
  }
  lpaLogMessage(LPA_LOG_DEB, "Try to established SEMedia context ...");
  if (!seMediaManagerEstablishContext()) {
    lpaLogMessage(LPA_LOG_ERR, "Unable to establish SEMedia context !");
    lpaSetLastErrorCode(LPA_ERROR_SE_MEDIA_CONTEXT_NOT_ESTABLISHED);
    return false;
  }
  lpaLogMessage(LPA_LOG_DEB, "SEMedia context established => connect reader ...");
  // From here on a failure returns with the context still established; it lasts until
  // _lpaManagerUnselectISDRAndDisconnectReader runs, at the latest through the check at the top of
  // the next call.
  if (!seMediaManagerConnect()) {
    lpaLogMessage(LPA_LOG_ERR, "Unable to connect reader !");
    lpaSetLastErrorCode(LPA_ERROR_SE_MEDIA_READER_CONNECTION);
    return false;
  }
  lpaLogMessage(LPA_LOG_DEB, "Reader connected => select ISDR ...");
  for (int attempt = 0; attempt < kLpaSelectAttempts; ++attempt) {
    if (g_isdrSelected) {
      lpaLogMessage(LPA_LOG_WAR, "ISDR applet already selected");
    } else {
      std::uint16_t sw = 0;
      std::uint32_t length = 0;
      if (!buildAndSendApduCase4Ex(&sw, &length)) {
        lpaLogMessage(LPA_LOG_ERR, "Unable to send successfully APDU command !");
        lpaSetLastErrorCode(LPA_ERROR_SE_MEDIA_UNABLE_TO_SELECT_ISDR);
      } else if (!Accepted(sw)) {
        lpaLogMessage(LPA_LOG_ERR, "Incorrect SW received !");
        lpaSetLastErrorCode(LPA_ERROR_SE_MEDIA_UNABLE_TO_SELECT_ISDR);
      } else {
        lpaLogMessage(LPA_LOG_INF, "ISDR applet selected successfully");
        g_isdrSelected = true;
      }
    }
    if (g_isdrSelected) {
      // The failures of the attempts before are over: the ISD-R is selected.
      if (lpaGetErrorCodeNoClear() == LPA_ERROR_SE_MEDIA_UNABLE_TO_SELECT_ISDR) lpaResetErrorCode();
      // The count starts at 0, so success on the third attempt logs cnt(2).
      lpaLogMessage(LPA_LOG_ERR, "selectISDRApplet success in cnt(%d)", attempt);
      return true;
    }
    // Blocks the calling thread, after the last failed attempt too: twelve failures take at least
    // 36 seconds before false is returned.
    std::this_thread::sleep_for(std::chrono::milliseconds(kLpaSelectPauseMs));
  }
  return false;
}
