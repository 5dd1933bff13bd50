// The HTTPS transport on libcurl with OpenSSL.
#include "httpmedia_curl_transport.h"

#include <curl/curl.h>
#include <pthread.h>
#include <stdio.h>
#include <string.h>

namespace {

// libcurl's global setup has to run once before handles are made; pthread_once also makes
// concurrent first callers wait for it. Its result is kept in g_curlInit, so after a failure no
// handle is given out.
pthread_once_t g_curlOnce = PTHREAD_ONCE_INIT;
CURLcode g_curlInit = CURLE_FAILED_INIT;

void InitCurl() { g_curlInit = curl_global_init(CURL_GLOBAL_DEFAULT); }

// Collects the body during a transfer. Once data is set, capacity is greater than size and the
// bytes end with a NUL that size does not count. The two flags record why TakeBody stopped.
struct BodySink {
  const HttpsTransportRequest* request;
  char* data;
  size_t size;
  size_t capacity;
  bool tooLong;
  bool noMemory;
};

// libcurl calls this for each piece of the body; returning fewer bytes than offered makes it abort
// the transfer.
size_t TakeBody(char* ptr, size_t size, size_t nmemb, void* userdata) {
  BodySink* sink = static_cast<BodySink*>(userdata);
  const size_t n = size * nmemb;
  // Written as a subtraction so that the sum cannot wrap; size never exceeds the maximum, so the
  // difference is valid.
  if (n > HTTPS_TRANSPORT_MAX_BODY - sink->size) {
    sink->tooLong = true;
    return 0;  // ends the transfer
  }
  if (sink->size + n + 1 > sink->capacity) {
    // Doubles from 4096, so a first piece of 5000 bytes, needing 5001 with the NUL, gets 8192. The
    // cap below still suffices, because the check above limits the body to the maximum.
    size_t capacity = sink->capacity ? sink->capacity : 4096;
    while (capacity < sink->size + n + 1) capacity *= 2;
    if (capacity > HTTPS_TRANSPORT_MAX_BODY + 1) capacity = HTTPS_TRANSPORT_MAX_BODY + 1;
    // The request offers only alloc and release, so growing means a new block, a copy and the
    // release of the old one.
    char* grown = static_cast<char*>(sink->request->alloc(capacity));
    if (!grown) {
      sink->noMemory = true;
      return 0;
    }
    if (sink->data) {
      memcpy(grown, sink->data, sink->size);
      sink->request->release(sink->data);
    }
    sink->data = grown;
    sink->capacity = capacity;
  }
  memcpy(sink->data + sink->size, ptr, n);
  sink->size += n;
  sink->data[sink->size] = '\0';
  return n;
}

void SetError(HttpsTransportResult* result, const char* text) {
  snprintf(result->error, sizeof result->error, "%s", text);
}

}  // namespace

extern "C" void* httpsTransportNewHandle(void) {
  pthread_once(&g_curlOnce, InitCurl);
  if (g_curlInit != CURLE_OK) return nullptr;
  return curl_easy_init();
}

extern "C" void httpsTransportDeleteHandle(void* handle) {
  if (handle) curl_easy_cleanup(static_cast<CURL*>(handle));
}

// Returns 1 when the exchange completed, whatever the HTTP status, so a 404 also counts as success
// here. The result is cleared first, which leaves its error text terminated and its body null on
// every early return.
extern "C" int httpsTransportPost(void* handle, const HttpsTransportRequest* request, HttpsTransportResult* result) {
  if (!result) return 0;
  result->body = nullptr;
  result->size = 0;
  result->status = 0;
  result->error[0] = '\0';
  if (!handle || !request || !request->url || !request->body || !request->alloc || !request->release) {
    SetError(result, "missing argument");
    return 0;
  }
  CURL* curl = static_cast<CURL*>(handle);
  // Removes the options of the previous exchange but keeps open connections, which a repeated post
  // on the same handle can use again.
  curl_easy_reset(curl);
  char errorBuffer[CURL_ERROR_SIZE];
  errorBuffer[0] = '\0';
  BodySink sink{request, nullptr, 0, 0, false, false};

  curl_slist* headers = nullptr;
  const char* headerLines[] = {"Content-Type: application/json;charset=UTF-8", "Accept: application/json",
                               "X-Admin-Protocol: gsma/rsp/v2.2.0",
                               // No "100 Continue" wait: libcurl would hold a larger body back for a second.
                               "Expect:"};
  for (const char* line : headerLines) {
    // A failed append returns null and leaves the old list alone, so the result is held apart
    // until it is known to be good.
    curl_slist* more = curl_slist_append(headers, line);
    if (!more) {
      curl_slist_free_all(headers);
      SetError(result, "out of memory");
      return 0;
    }
    headers = more;
  }

  // The chain stops at the first option refused. libcurl does not copy the post body, so it must
  // stay valid until the transfer ends. Only https URLs are accepted, with TLS 1.2 as the minimum
  // and both the certificate and host name checked. Redirects are not followed; their status goes
  // to the caller. NOSIGNAL keeps time-outs from using signals, which matters in a threaded
  // process.
  bool ok = curl_easy_setopt(curl, CURLOPT_URL, request->url) == CURLE_OK &&
            curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "https") == CURLE_OK &&
            curl_easy_setopt(curl, CURLOPT_POST, 1L) == CURLE_OK &&
            curl_easy_setopt(curl, CURLOPT_POSTFIELDS, request->body) == CURLE_OK &&
            curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(strlen(request->body))) ==
                CURLE_OK &&
            curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers) == CURLE_OK &&
            curl_easy_setopt(curl, CURLOPT_SSLVERSION, static_cast<long>(CURL_SSLVERSION_TLSv1_2)) == CURLE_OK &&
            curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L) == CURLE_OK &&
            curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L) == CURLE_OK &&
            curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L) == CURLE_OK &&
            curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L) == CURLE_OK &&
            curl_easy_setopt(curl, CURLOPT_VERBOSE, 0L) == CURLE_OK &&
            curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errorBuffer) == CURLE_OK &&
            curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, TakeBody) == CURLE_OK &&
            curl_easy_setopt(curl, CURLOPT_WRITEDATA, &sink) == CURLE_OK;
  // Without a file name, libcurl's default certificate store applies; likewise, a time-out of 0 or
  // less leaves its default in place.
  if (ok && request->caFile && request->caFile[0])
    ok = curl_easy_setopt(curl, CURLOPT_CAINFO, request->caFile) == CURLE_OK;
  if (ok && request->connectTimeoutS > 0)
    ok = curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, static_cast<long>(request->connectTimeoutS)) == CURLE_OK;
  if (ok && request->requestTimeoutS > 0)
    ok = curl_easy_setopt(curl, CURLOPT_TIMEOUT, static_cast<long>(request->requestTimeoutS)) == CURLE_OK;
  if (!ok) {
    curl_slist_free_all(headers);
    SetError(result, "the transfer could not be set up");
    return 0;
  }

  const CURLcode code = curl_easy_perform(curl);
  long status = 0;
  curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
  curl_slist_free_all(headers);
  // The handle outlives this call, so it must not keep pointers to the freed header list or to the
  // error buffer on this stack.
  curl_easy_setopt(curl, CURLOPT_HTTPHEADER, nullptr);
  curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, nullptr);
  // Set before the failure check, so a transfer that broke off after the headers still reports its
  // status.
  result->status = status > 0 && status < 1000 ? static_cast<int32_t>(status) : 0;

  if (code != CURLE_OK || sink.tooLong || sink.noMemory) {
    // The sink's own reasons come first, since libcurl would report them merely as a write error.
    if (sink.tooLong)
      SetError(result, "the response body is larger than 1 MiB");
    else if (sink.noMemory)
      SetError(result, "out of memory for the response body");
    else
      SetError(result, errorBuffer[0] ? errorBuffer : curl_easy_strerror(code));
    if (sink.data) request->release(sink.data);
    return 0;
  }
  // The body now belongs to the caller; it is null if no body data arrived.
  result->body = sink.data;
  result->size = static_cast<uint32_t>(sink.size);
  return 1;
}
