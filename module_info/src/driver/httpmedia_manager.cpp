/*
 * Keeps a single HTTP medium in g_http and forwards calls to it. Initialize creates the medium,
 * the operations go through its table of function pointers, and Delete frees it and clears the
 * pointer so that Initialize can run again. Apart from Initialize and IsInitialized, a call made
 * without a medium logs a warning and does nothing else.
 */
#include "driver/httpmedia_manager.h"

#include "core/lpa_log.h"
#include "driver/httpmedia_curl.h"
#include "driver/httpmedia_curl_post.h"

namespace {

THTTPMedia* g_http = nullptr;

bool Missing() {
  lpaLogMessage(LPA_LOG_WAR, "_httpMedia is not created !");
  return false;
}

}  // namespace

// A second call is refused and leaves the existing medium untouched, so false can also mean that a
// medium is already there.
bool httpMediaManagerInitialize(void) {
  if (g_http) return false;
  g_http = New_HTTPMediaCurl();
  if (!g_http) lpaLogMessage(LPA_LOG_WAR, "Unable to create _httpMedia !");
  return g_http != nullptr;
}

bool httpMediaManagerIsInitialized(void) { return g_http != nullptr; }

bool httpMediaManagerHttpExecuteInit(void) {
  if (!g_http) return Missing();
  // The cast relies on Initialize making the medium only through New_HTTPMediaCurl.
  return httpMediaCurlExecuteInit(static_cast<THTTPMediaCURL*>(g_http->driver));
}

bool httpMediaManagerDelete(void) {
  if (!g_http) return Missing();
  Delete_HTTPMediaCurl(g_http);
  g_http = nullptr;
  return true;
}

bool httpMediaManagerSetCallbackEventExecutionError(LpaEventExecutionErrorCallback callback) {
  return g_http ? g_http->SetCallbackEventExecutionError(g_http, callback) : Missing();
}

bool httpMediaManagerSetBooleanOption(std::int32_t option, bool value) {
  return g_http ? g_http->SetBooleanOption(g_http, option, value) : Missing();
}

bool httpMediaManagerGetBooleanOption(std::int32_t option, bool* value) {
  if (!g_http) return Missing();
  // A null destination is refused here, before the table is reached.
  return value && g_http->GetBooleanOption(g_http, option, value);
}

bool httpMediaManagerSetLongOption(std::int32_t option, std::int32_t value) {
  return g_http ? g_http->SetLongOption(g_http, option, value) : Missing();
}

bool httpMediaManagerGetLongOption(std::int32_t option, std::int32_t* value) {
  if (!g_http) return Missing();
  return value && g_http->GetLongOption(g_http, option, value);
}

bool httpMediaManagerPost(const char* certPath, const char* url, const char* body, std::int32_t* status) {
  return g_http ? g_http->Post(g_http, certPath, url, body, status) : Missing();
}

const char* httpMediaManagerGetBufferResponse(void) {
  if (!g_http) {
    Missing();
    return nullptr;
  }
  return g_http->GetBufferResponse(g_http);
}

void httpMediaHttpExectueCleanup(void) {
  if (!g_http) {
    Missing();
    return;
  }
  g_http->HttpExecuteCleanup(g_http);
}
