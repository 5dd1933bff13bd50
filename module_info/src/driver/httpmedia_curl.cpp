/*
 * Implements the operations table of the HTTP medium. New_HTTPMediaCurl ties a table to a
 * THTTPMediaCURL, and the operations find their way back through the table's driver pointer. Post
 * hands over to httpMediaCurlPost, which leaves the response body in the instance for
 * GetBufferResponse until it is cleaned up or replaced. Options and the error callback are shared
 * by all media of the process and are not locked here.
 */
#include "driver/httpmedia_curl.h"

#include "core/lpa_log.h"
#include "core/lpa_memory.h"
#include "driver/httpmedia_curl_post.h"

namespace {

// Indexed directly by option number, 0 to 2.
bool g_booleanOptions[3] = {true, true, false};
// Connect time-out and whole-request time-out in seconds, indexed by option number minus 3.
std::int32_t g_longOptions[2] = {60, 60};
LpaEventExecutionErrorCallback g_errorCallback = nullptr;

THTTPMediaCURL* Instance(THTTPMedia* self) { return self ? static_cast<THTTPMediaCURL*>(self->driver) : nullptr; }

bool OpPost(THTTPMedia* self, const char* certPath, const char* url, const char* body, std::int32_t* status) {
  if (!self || !certPath || !url || !body || !status) {
    lpaLogMessage(LPA_LOG_WAR, "_httpMediaGetBufferResponse() => NULL parameter detected!");
    return false;
  }
  return httpMediaCurlPost(Instance(self), certPath, url, body, status);
}

// Drops the response body only; the transfer handle stays for the next post. Clearing the pointer
// makes a second call harmless.
void OpCleanup(THTTPMedia* self) {
  THTTPMediaCURL* m = Instance(self);
  if (!m) {
    lpaLogMessage(LPA_LOG_WAR, "_httpMediaHttpExecuteCleanup() => httpMedia is NULL !");
    return;
  }
  if (m->response) LPA_FREE(m->response);
  m->response = nullptr;
  m->responseSize = 0;
}

const char* OpGetBuffer(THTTPMedia* self) {
  THTTPMediaCURL* m = Instance(self);
  return m ? m->response : nullptr;
}

bool Unsupported(std::int32_t option) {
  lpaLogMessage(LPA_LOG_WAR, "HttpMediaOptionType '%d'not supported", option);
  return false;
}

bool OpSetBool(THTTPMedia*, std::int32_t option, bool value) {
  if (option < 0 || option > 2) return Unsupported(option);
  g_booleanOptions[option] = value;
  return true;
}

bool OpGetBool(THTTPMedia*, std::int32_t option, bool* value) {
  if (option < 0 || option > 2) return Unsupported(option);
  if (!value) {
    lpaLogMessage(LPA_LOG_WAR, "_httpMediaGetBooleanOption() => ptrEnabled is NULL !");
    return false;
  }
  *value = g_booleanOptions[option];
  return true;
}

bool OpSetLong(THTTPMedia*, std::int32_t option, std::int32_t value) {
  if (option < 3 || option > 4) return Unsupported(option);
  g_longOptions[option - 3] = value;
  return true;
}

bool OpGetLong(THTTPMedia*, std::int32_t option, std::int32_t* value) {
  if (option < 3 || option > 4) return Unsupported(option);
  if (!value) {
    lpaLogMessage(LPA_LOG_WAR, "_httpMediaGetLongOption() => ptrValue is NULL !");
    return false;
  }
  *value = g_longOptions[option - 3];
  return true;
}

// A non-null callback replaces a different one, but registering the same one again fails. Null
// unregisters, and fails when nothing was registered.
bool OpSetCallback(THTTPMedia*, LpaEventExecutionErrorCallback callback) {
  if (callback) {
    if (callback == g_errorCallback) {
      lpaLogMessage(LPA_LOG_WAR, " LpaEventExecutionErrorCallback already registered !");
      return false;
    }
    g_errorCallback = callback;
    return true;
  }
  if (!g_errorCallback) return false;
  g_errorCallback = nullptr;
  return true;
}

}  // namespace

// Allocates the instance and then its table, and gives the instance back if the table fails. The
// transfer handle is left null for the first post to make. A new medium clears the process-wide
// callback, while the options keep their values.
THTTPMedia* New_HTTPMediaCurl(void) {
  auto* m = reinterpret_cast<THTTPMediaCURL*>(LPA_ALLOC(sizeof(THTTPMediaCURL)));
  if (!m) {
    lpaLogMessage(LPA_LOG_WAR, "Unable to allocate THTTPMediaCURL !");
    return nullptr;
  }
  auto* t = reinterpret_cast<THTTPMedia*>(LPA_ALLOC(sizeof(THTTPMedia)));
  if (!t) {
    lpaLogMessage(LPA_LOG_WAR, "Unable to allocate httpMediaCurl->_base !");
    LPA_FREE(m);
    return nullptr;
  }
  *t = {m, OpPost, OpCleanup, OpGetBuffer, OpSetBool, OpGetBool, OpSetLong, OpGetLong, OpSetCallback};
  m->base = t;
  m->transport[0] = m->transport[1] = nullptr;
  m->response = nullptr;
  m->responseSize = 0;
  g_errorCallback = nullptr;
  return t;
}

void Delete_HTTPMediaCurl(THTTPMedia* media) {
  if (!media) {
    lpaLogMessage(LPA_LOG_WAR, "Delete_HTTPMediaCurl() => httpMedia is NULL !");
    return;
  }
  // The instance is reached through the table, so the table is freed last.
  THTTPMediaCURL* m = Instance(media);
  if (m) {
    if (m->response) LPA_FREE(m->response);
    httpMediaCurlRelease(m);
    LPA_FREE(m);
  }
  LPA_FREE(media);
}
