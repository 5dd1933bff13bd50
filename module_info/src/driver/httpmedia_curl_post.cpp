/*
 * Runs one HTTPS post for a medium and keeps the response body in it. httpMediaCurlPost makes a
 * transfer handle if the medium has none, gathers the certificate file and time-outs, and calls
 * the transport. The handle stays in transport[0] until it is renewed or released.
 */
#include "driver/httpmedia_curl_post.h"

#include <string>

#include "core/lpa_log.h"
#include "core/lpa_memory.h"
#include "driver/httpmedia_curl.h"
#include "driver/httpmedia_curl_transport.h"
#include "driver/httpmedia_manager.h"
#include "win32/host.h"

namespace {

// Given to the transport so that the body comes from the monitored allocator and the medium can
// later free it with LPA_FREE.
void* BodyAlloc(size_t size) { return LPA_ALLOC(size); }
void BodyFree(void* block) { LPA_FREE(block); }

}  // namespace

bool httpMediaCurlExecuteInit(THTTPMediaCURL* media) {
  if (!media) return false;
  // The old handle goes first; if no new one can be made, transport[0] is left null.
  httpsTransportDeleteHandle(media->transport[0]);
  media->transport[0] = httpsTransportNewHandle();
  return media->transport[0] != nullptr;
}

void httpMediaCurlRelease(THTTPMediaCURL* media) {
  if (!media) return;
  httpsTransportDeleteHandle(media->transport[0]);
  media->transport[0] = nullptr;
}

bool httpMediaCurlPost(THTTPMediaCURL* media, const char* certPath, const char* url, const char* body,
                       std::int32_t* status) {
  if (!media || !certPath || !url || !body || !status) return false;
  if (!media->transport[0] && !httpMediaCurlExecuteInit(media)) {
    lpaLogMessage(LPA_LOG_ERR, "http error detail: the transfer handle cannot be made");
    return false;
  }
  // The certificate file is named in the Windows form of the host.
  const std::string caFile = certPath[0] ? win32::host::ToNative(std::string_view(certPath)) : std::string();
  // Starting values, since the results of the two reads are not checked.
  std::int32_t connectTimeout = 60, timeout = 60;
  httpMediaManagerGetLongOption(3, &connectTimeout);
  httpMediaManagerGetLongOption(4, &timeout);
  HttpsTransportRequest request{caFile.c_str(), url, body, connectTimeout, timeout, BodyAlloc, BodyFree};
  HttpsTransportResult result{};
  // The previous body is dropped before the transfer, so a failed post leaves no old response to
  // be read.
  if (media->response) {
    LPA_FREE(media->response);
    media->response = nullptr;
    media->responseSize = 0;
  }
  if (!httpsTransportPost(media->transport[0], &request, &result)) {
    lpaLogMessage(LPA_LOG_ERR, "http error detail: %s", result.error);
    // After a failure *status changes only if the server had already sent a status.
    if (result.status > 0) *status = result.status;
    return false;
  }
  *status = result.status;
  media->response = result.body;
  media->responseSize = result.size;
  return true;
}
