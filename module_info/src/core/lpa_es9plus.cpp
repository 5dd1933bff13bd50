// The ES9+ client of the assistant.
#include "core/lpa_es9plus.h"

#include <cjson/cJSON.h>

#include <cstdio>
#include <cstring>

#include "core/lpa_activation_code.h"
#include "core/lpa_error.h"
#include "core/lpa_log.h"
#include "core/lpa_memory.h"
#include "core/lpa_parameters.h"
#include "core/lpa_rsp_errors.h"
#include "core/lpa_utils.h"
#include "driver/httpmedia_curl_post.h"
#include "driver/httpmedia_manager.h"

namespace {

// Each path starts with "/", because AddressAndPath joins it to the address with no separator of
// its own and LowerHost takes that first "/" as the end of the host. The authenticateClient path
// serves two callers: lpaManagerAuthenticateClient and lpaManagerEventRetrieval.
constexpr const char* kPathInitiate = "/gsma/rsp2/es9plus/initiateAuthentication";
constexpr const char* kPathAuthenticate = "/gsma/rsp2/es9plus/authenticateClient";
constexpr const char* kPathGetBpp = "/gsma/rsp2/es9plus/getBoundProfilePackage";
constexpr const char* kPathNotification = "/gsma/rsp2/es9plus/handleNotification";
constexpr const char* kPathCancel = "/gsma/rsp2/es9plus/cancelSession";

// The JSON members that are values of the protocol, shown in the log.
bool ShownMember(const char* name) {
  // The match ignores case. A name added here has its value written to the log by LogMember; every
  // other string member appears there only with its length.
  return compareEqualStringIgnoringCase(name, "transactionId");
}

// Reports a transport failure to the application. The event lives on the stack and `message` may
// be a local buffer of the caller, so both are valid only while the callback runs. The first field
// is 2 here, while _checkJSONresponseStatusSuccessful sends 1 for errors named in the server's
// JSON.
void NotifyHttp(const LpaCallbacks* callbacks, const char* message) {
  if (!callbacks || !callbacks->appEventExecutionErrorCallback) return;
  lpaLogMessage(LPA_LOG_DEB, "Creating Callback Notification Error for http...");
  LpaExecutionErrorEvent event{2, 4, nullptr, nullptr, message};
  lpaLogMessage(LPA_LOG_DEB, "Sending Callback Notification Error to LPA application ...");
  callbacks->appEventExecutionErrorCallback(callbacks->context, &event);
}

// The decoded size a Base64 text may take: three quarters of it in whole
// groups of four, plus one.
std::uint32_t DecodedEstimate(std::size_t textLength) {
  // Integer division rounds the text up to whole groups. 8 characters give 2 groups and 7 bytes,
  // 10 characters give 3 groups and 10 bytes. An empty text still gives 1, so an allocation of
  // this size is never zero bytes long.
  return static_cast<std::uint32_t>((textLength + 3) / 4 * 3 + 1);
}

// Host part lower-cased up to the first "/", the rest kept; false for a text
// without "/" or longer than the URL allows.
bool LowerHost(const char* in, char* out, std::uint32_t size) {
  // The scan stops after kLpaUrlMax + 1 characters, so an overlong text is recognised without
  // being walked to its end. `n + 1` leaves room for the terminator in `out`.
  const std::size_t n = strnlen(in, kLpaUrlMax + 1);
  if (n > kLpaUrlMax || n + 1 > size) {
    lpaLogMessage(LPA_LOG_ERR, "_convertHostURLtoLowerCase: Destination buffer too small.");
    return false;
  }
  const char* slash = std::strchr(in, '/');
  if (!slash) {
    lpaLogMessage(LPA_LOG_ERR, "_convertHostURLtoLowerCase: Only host URL detected.");
    return false;
  }
  // The loop runs to `i <= n` so that the terminator is copied too. "RSP.Example.com/gsma/Abc"
  // becomes "rsp.example.com/gsma/Abc": the path keeps its case because servers may tell paths
  // apart by case.
  for (std::size_t i = 0; i <= n; ++i) {
    const char c = in[i];
    out[i] = (in + i < slash && c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
  }
  return true;
}

// The caller owns the object it gets. It must either hand it to PostJson, which deletes it, or
// delete it itself on any return before that. The error code is already set when this returns
// null, so callers just return false.
cJSON* NewBody() {
  cJSON* body = cJSON_CreateObject();
  if (!body) {
    lpaLogMessage(LPA_LOG_ERR, "Cannot create JSON object jsonObject!");
    lpaSetLastErrorCode(LPA_ERROR_INSUFFICIENT_BUFFER);
  }
  return body;
}

// `names` and `values` run in parallel and must both hold `n` entries. A null value is sent as an
// empty string. cJSON copies the values, so the caller may free them right after. On false the
// body may be partly filled and still belongs to the caller.
bool AddStrings(cJSON* body, const char* const* names, const char* const* values, int n) {
  for (int i = 0; i < n; ++i)
    if (!cJSON_AddStringToObject(body, names[i], values[i] ? values[i] : "")) return false;
  return true;
}

// Address plus path into `out`; false when it is longer than the URL allows
// or the address is not a plain host name.
bool AddressAndPath(const char* address, std::size_t addressLength, const char* path, char* out, std::uint32_t size) {
  // The address is measured by `addressLength` and need not end with a terminator, which
  // handleNotification relies on when it passes its own length. The plain-host check comes before
  // any copying, so a text carrying a path or other extras does not reach the URL.
  if (!lpaIsPlainServerAddress(address, addressLength)) {
    lpaLogMessage(LPA_LOG_ERR, "The server address is not a host name with an optional port: refused.");
    lpaSetLastErrorCode(LPA_ERROR_INVALID_SERVER_ADDRESS);
    return false;
  }
  const std::size_t pathLength = std::strlen(path);
  // The sum must fit both the URL limit and the buffer with its terminator. This return sets no
  // error code, unlike the refusal above, so a caller that wants one for an overlong address sets
  // it itself.
  if (addressLength + pathLength > kLpaUrlMax || addressLength + pathLength + 1 > size) return false;
  std::memcpy(out, address, addressLength);
  // Copying `pathLength + 1` bytes brings the path's terminator along, which ends the joined text.
  std::memcpy(out + addressLength, path, pathLength + 1);
  return true;
}

// A posted request: the body printed, posted, released; the response and
// the outcome.
const char* PostJson(const char* addressAndPath, cJSON* body, std::uint8_t* responded, std::int32_t* status,
                     const LpaCallbacks* callbacks) {
  // Takes over `body` and deletes it on every path, so a caller must not touch it after this call.
  // The printed text is released as soon as the post returns. The returned response is not the
  // caller's to free: callers parse it first and then call httpMediaHttpExectueCleanup.
  char* text = cJSON_Print(body);
  cJSON_Delete(body);
  if (!text) {
    lpaLogMessage(LPA_LOG_ERR, "Failed to retrieve http request from JSON object !");
    lpaSetLastErrorCode(LPA_ERROR_CJSON_PARSE_FAILURE);
    return nullptr;
  }
  lpaEs9LogBody(">>  HTTP request", text);
  const char* response = lpaManagerES9Plus_ExecutePost(addressAndPath, text, responded, status, callbacks);
  cJSON_free(text);
  return response;
}

// Decodes a Base64 member into a fresh buffer of `capacity` bytes.
enum class Member { kOk, kMissing, kTooLarge, kBadBase64, kNoMemory };
// A buffer left from an earlier exchange is released first, so `out` must be either empty or hold
// memory from LPA_ALLOC. The result tells the cases apart and no error code is set here, because
// each caller maps the same outcome to its own code.
Member DecodeMember(const cJSON* json, const char* name, std::uint32_t capacity, LpaBuffer* out) {
  if (out->val) {
    LPA_FREE(out->val);
    out->val = nullptr;
    out->len = 0;
  }
  const cJSON* item = cJSON_GetObjectItem(json, name);
  // cJSON_IsString is false for a null item, so an absent member and one of another JSON type both
  // end as kMissing.
  if (!cJSON_IsString(item) || !item->valuestring) return Member::kMissing;
  const std::size_t textLength = std::strlen(item->valuestring);
  const std::uint32_t estimate = DecodedEstimate(textLength);
  // The test is made on the text length, before anything is allocated. With a capacity of 350, 464
  // characters are 116 groups and give 349, which passes; 465 characters give 352 and are refused.
  // With a capacity of 100 the longest text is 128 characters.
  if (estimate >= capacity) {
    lpaLogMessage(LPA_LOG_ERR, "%s size exceeds maximum allowed (Current size needed:%u - Maximum size allowed:%u)!",
                  name, estimate, capacity - 1);
    return Member::kTooLarge;
  }
  // The full capacity is allocated, not the estimate, and cleared. The bytes after the decoded
  // data are therefore zero, and `len` alone tells where the data ends.
  out->val = LPA_ALLOC(capacity);
  if (!out->val) {
    lpaLogMessage(LPA_LOG_ERR, "Cannot allocate memory for %s !", name);
    return Member::kNoMemory;
  }
  std::memset(out->val, 0, capacity);
  std::uint32_t decoded = 0;
  if (!base64Decode(item->valuestring, static_cast<std::uint32_t>(textLength), out->val, &decoded, capacity)) {
    lpaLogMessage(LPA_LOG_ERR, "Failed to decode %s from base64 !", name);
    // The pointer must be cleared after the release, or a later _freeServerData would free the
    // same memory again.
    LPA_FREE(out->val);
    out->val = nullptr;
    return Member::kBadBase64;
  }
  out->len = decoded;
  lpaLogMessage(LPA_LOG_DEB, "%s (%u bytes) decoded", name, decoded);
  return Member::kOk;
}

// The transaction id of a response: true when it is the one sent.
bool SameTransactionId(const cJSON* json, const char* sent) {
  // An id that fills kLpaTransactionIdBuffer without room for a terminator is treated as missing.
  // The comparison is exact, including case. Only the log tells the two failures apart, and the
  // caller chooses the error code.
  const cJSON* item = cJSON_GetObjectItem(json, "transactionId");
  if (!cJSON_IsString(item) || !item->valuestring || strnlen(item->valuestring, kLpaTransactionIdBuffer) >= kLpaTransactionIdBuffer) {
    lpaLogMessage(LPA_LOG_ERR, "Failed to get transactionId from server");
    return false;
  }
  if (std::strcmp(item->valuestring, sent) != 0) {
    lpaLogMessage(LPA_LOG_ERR, "incorrect transactionId !");
    return false;
  }
  return true;
}

void LogMember(const cJSON* item, int depth, char* line, std::size_t size);

void LogHeader(const cJSON* header, char* line, std::size_t size) {
  // cJSON_GetObjectItem returns null for a null object, so the chain of lookups needs no checks
  // between its steps. Whatever is absent or not a string ends up as "-" in the log line.
  const cJSON* fes = cJSON_GetObjectItem(header, "functionExecutionStatus");
  const cJSON* status = cJSON_GetObjectItem(fes, "status");
  const cJSON* data = cJSON_GetObjectItem(fes, "statusCodeData");
  const cJSON* subject = cJSON_GetObjectItem(data, "subjectCode");
  const cJSON* reason = cJSON_GetObjectItem(data, "reasonCode");
  const std::size_t used = std::strlen(line);
  std::snprintf(line + used, size - used, " header{status=%s subjectCode=%s reasonCode=%s}",
                cJSON_IsString(status) ? status->valuestring : "-",
                cJSON_IsString(subject) ? subject->valuestring : "-",
                cJSON_IsString(reason) ? reason->valuestring : "-");
}

// Appends one member to the text already in `line`, which must be terminated on entry. Strings are
// reduced to their length unless ShownMember names them, arrays to their element count, and
// objects other than the top-level header to "{...}".
void LogMember(const cJSON* item, int depth, char* line, std::size_t size) {
  const std::size_t used = std::strlen(line);
  // Stops once fewer than 65 characters are left. For the 1024-byte line of lpaEs9LogBody this
  // means that members are dropped from 960 characters on. It also keeps `size - used` from
  // wrapping around in the calls below, LogHeader included.
  if (used + 64 >= size) return;
  const char* name = item->string ? item->string : "";
  if (depth == 0 && compareEqualStringIgnoringCase(name, "header") && cJSON_IsObject(item)) {
    LogHeader(item, line, size);
  } else if (cJSON_IsString(item) && item->valuestring) {
    // A shown value is cut to 39 characters, so that one long value cannot use up the line.
    if (ShownMember(name))
      std::snprintf(line + used, size - used, " %s=%.39s", name, item->valuestring);
    else
      std::snprintf(line + used, size - used, " %s(%zu)", name, std::strlen(item->valuestring));
  } else if (cJSON_IsArray(item)) {
    std::snprintf(line + used, size - used, " %s[%d]", name, cJSON_GetArraySize(item));
  } else if (cJSON_IsObject(item)) {
    std::snprintf(line + used, size - used, " %s{...}", name);
  } else {
    std::snprintf(line + used, size - used, " %s", name);
  }
}

}  // namespace

// Parses the text on its own, apart from the caller's parsing, and walks only the top level. For
// example {"transactionId":"A1","smdpSigned2":"MAA="} after the heading "<<  HTTP response" is
// logged as "<<  HTTP response transactionId=A1 smdpSigned2(4)". A null text or one that is not an
// object is logged by its length.
void lpaEs9LogBody(const char* heading, const char* json) {
  char line[1024];
  lpaSnprintf(line, sizeof line, "%s", heading);
  cJSON* parsed = json ? cJSON_Parse(json) : nullptr;
  if (!parsed || !cJSON_IsObject(parsed)) {
    const std::size_t used = std::strlen(line);
    std::snprintf(line + used, sizeof line - used, " (%zu characters, not a JSON object)", json ? std::strlen(json) : 0);
  } else {
    for (const cJSON* item = parsed->child; item; item = item->next) LogMember(item, 0, line, sizeof line);
  }
  // cJSON_Delete accepts null, so this line also serves a text that failed to parse.
  cJSON_Delete(parsed);
  lpaLogMessage(LPA_LOG_DEB, "%s", line);
}

// Releases the contents of the buffers but not the struct itself. Pointers and lengths are reset,
// so a second call does nothing and the struct can be filled again. The struct must be zeroed
// before its first use, since a non-null pointer is taken as owned memory. A new buffer in
// LpaServerData has to be added to this array.
void _freeServerData(LpaServerData* data) {
  if (!data) return;
  LpaBuffer* buffers[] = {&data->_transactionId,     &data->_serverSigned1,   &data->_serverSignature1,
                          &data->_euiccCiPKIdToBeUsed, &data->_serverCertificate, &data->_smdpCertificate,
                          &data->_smdpSignature2,    &data->_smdpSigned2,     &data->_profileMetadata,
                          &data->_boundProfilePackage};
  for (LpaBuffer* b : buffers) {
    if (b->val) LPA_FREE(b->val);
    b->val = nullptr;
    b->len = 0;
  }
}

// Sends one POST and sorts the outcome. A non-null result is the body of a 2xx answer, and the
// caller must call httpMediaHttpExectueCleanup after reading it. Null covers both failure and a
// 204, so a caller that accepts 204 has to look at `responded` and `status`. `status` should be 0
// on entry, because the failure branches read it even when the post did not succeed.
const char* lpaManagerES9Plus_ExecutePost(const char* addressAndPath, const char* body, std::uint8_t* responded,
                                          std::int32_t* status, const LpaCallbacks* callbacks) {
  lpaLogMessage(LPA_LOG_DEB, "++ lpaManagerES9Plus_ExecutePost()");
  if (!addressAndPath || !body || !responded || !status) {
    lpaLogMessage(LPA_LOG_ERR, "One or more input parameter not defined !");
    lpaSetLastErrorCode(LPA_ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  *responded = 0;
  char lowered[kLpaUrlMax + 1];
  if (!LowerHost(addressAndPath, lowered, sizeof lowered)) {
    lpaLogMessage(LPA_LOG_ERR, "Cannot convert target host URL to lowercase!");
    return nullptr;
  }
  char url[kLpaUrlMax + 1];
  if (std::strlen(lowered) + 8 > kLpaUrlMax) {
    lpaLogMessage(LPA_LOG_ERR, "Buffer too small for building https URL !");
    return nullptr;
  }
  // The scheme is fixed here, so the exchange uses https whatever the caller passes as host.
  lpaSnprintf(url, sizeof url, "https://%s", lowered);
  lpaLogMessage(LPA_LOG_DEB, "urlStr:%s", url);
  lpaLogMessage(LPA_LOG_DEB, "start to set opt data...");
  lpaLogMessage(LPA_LOG_DEB, "+httpMediaManagerHttpExecuteInit()");
  if (!httpMediaManagerHttpExecuteInit()) {
    lpaLogMessage(LPA_LOG_ERR, "httpMediaManagerHttpExectueInit failed!");
    lpaSetLastErrorCode(LPA_ERROR_UNABLE_TO_INITIALIZE_HTTP_MEDIA);
    NotifyHttp(callbacks, "http error: Cannot initialize http media or problem with target URL");
    return nullptr;
  }
  // From here on, a null return goes through the cleanup call, with the 204 answer as the one
  // exception. A new early return has to keep to that.
  const char* certPath = lpaParameterCertPath();
  lpaLogMessage(LPA_LOG_DEB, "+httpMediaManagerPost()");
  const char* response = nullptr;
  if (httpMediaManagerPost(certPath ? certPath : "", url, body, status)) {
    lpaLogMessage(LPA_LOG_DEB, "httpMediaPost() execute success");
    // A status outside 2xx counts as an answer from the server, but its body is not fetched.
    // `responded` stays 0 when the post fails or when a 2xx other than 204 comes without a buffer,
    // which leads to the communication errors at the end.
    if (*status < 200 || *status > 299) {
      *responded = 1;
      lpaLogMessage(LPA_LOG_DEB, "Not HTTP Code 2xx => data not managed (if present)");
    } else if (*status == 204) {
      *responded = 1;
      lpaLogMessage(LPA_LOG_DEB, "HTTP Code 204 => no data expected (calling httpMediaGetBufferResponse() is ignored)");
    } else {
      response = httpMediaManagerGetBufferResponse();
      if (response) *responded = 1;
      else lpaLogMessage(LPA_LOG_DEB, "httpMediaGetBufferResponse() return NULL");
    }
  } else {
    lpaLogMessage(LPA_LOG_ERR, "httpMediaPost() failed");
  }
  lpaLogMessage(LPA_LOG_DEB, "-- httpMediaManagerHTTPExecutePost() : return res %s", response ? "not NULL" : "NULL");

  char message[96];
  if (*responded) {
    lpaLogMessage(LPA_LOG_INF, "Server return HTTP status code %d", *status);
    if (*status == 200 && response) return response;
    // A 204 is a complete answer that carries no data, so no error code is set and the application
    // is not notified.
    if (*status == 204) return nullptr;
    // Other 2xx codes with data, such as 202, get an error code and a notification, yet the body
    // is still returned. The caller decides whether to use it; lpaManagerAuthenticateClient
    // rejects it when no error was pending before the post.
    if (*status >= 200 && *status <= 299 && response) {
      lpaSetLastErrorCode(LPA_ERROR_SERVER_COMMUNICATION_ISSUE);
      lpaSnprintf(message, sizeof message, "http error: Server returned code %ld", static_cast<long>(*status));
      NotifyHttp(callbacks, message);
      return response;
    }
    // Only 404 and 500 have error codes of their own. Any other status outside 2xx, for example
    // 301 or 403, shares the communication code, and the number is then found only in the message
    // text.
    if (*status == 404) {
      lpaSetLastErrorCode(LPA_ERROR_SERVER_RETURN_404_STATUS_CODE);
      NotifyHttp(callbacks, "http error: Server returned code 404");
    } else if (*status == 500) {
      lpaSetLastErrorCode(LPA_ERROR_SERVER_RETURN_500_STATUS_CODE);
      NotifyHttp(callbacks, "http error: Server returned code 500");
    } else {
      lpaSetLastErrorCode(LPA_ERROR_SERVER_COMMUNICATION_ISSUE);
      lpaSnprintf(message, sizeof message, "http error: Server returned code %ld", static_cast<long>(*status));
      NotifyHttp(callbacks, message);
    }
    httpMediaHttpExectueCleanup();
    return nullptr;
  }
  lpaSetLastErrorCode(LPA_ERROR_SERVER_COMMUNICATION_ISSUE);
  // Reaching this point with 200 means that the post succeeded but gave no buffer, or that it
  // failed after the status was known. A status below 1 means that no HTTP code was received at
  // all.
  if (*status == 200) {
    NotifyHttp(callbacks, "http error: Server returned code 200 without data");
  } else if (*status >= 1) {
    lpaSnprintf(message, sizeof message, "http error: Communication issue. http code returned: %ld",
                static_cast<long>(*status));
    NotifyHttp(callbacks, message);
  } else {
    NotifyHttp(callbacks, "http error: Communication issue");
  }
  httpMediaHttpExectueCleanup();
  return nullptr;
}

// The parameter is untyped but must point to a cJSON object. The function walks header,
// functionExecutionStatus and status, and returns false at the first missing step. It sets no
// error code, so the caller has to do so where one is wanted.
bool _checkJSONresponseStatusSuccessful(const void* responseObject, const LpaCallbacks* callbacks) {
  const cJSON* response = static_cast<const cJSON*>(responseObject);
  if (!response) {
    lpaLogMessage(LPA_LOG_ERR, "_checkJSONresponseStatusSuccessful(): Passed JSON object NULL !");
    return false;
  }
  const cJSON* header = cJSON_GetObjectItem(response, "header");
  if (!header) {
    // An answer without a header still passes when it has eventEntries, the member
    // lpaManagerEventRetrieval reads next.
    if (cJSON_GetObjectItem(response, "eventEntries")) {
      lpaLogMessage(LPA_LOG_INF, "_checkJSONresponseStatusSuccessful(): eventEntries found => OK");
      return true;
    }
    lpaLogMessage(LPA_LOG_ERR, "_checkJSONresponseStatusSuccessful(): No header");
    return false;
  }
  const cJSON* fes = cJSON_GetObjectItem(header, "functionExecutionStatus");
  if (!fes) {
    lpaLogMessage(LPA_LOG_ERR, "_checkJSONresponseStatusSuccessful(): No functionExecutionStatus");
    return false;
  }
  const cJSON* status = cJSON_GetObjectItem(fes, "status");
  if (!status) {
    lpaLogMessage(LPA_LOG_ERR, "no Status");
    return false;
  }
  if (!cJSON_IsString(status) || !status->valuestring) {
    lpaLogMessage(LPA_LOG_ERR, "_checkJSONresponseStatusSuccessful(): \"status\" value string cannot be retrieved.");
    return false;
  }
  lpaLogMessage(LPA_LOG_INF, "_checkJSONresponseStatusSuccessful(): status : %s ", status->valuestring);
  // Only this one text, in any case, counts as success; another status such as
  // "Executed-WithWarning" gives false. The statusCodeData below does not change the result, but
  // it can cause a notification even when the status is a success.
  const bool ok = compareEqualStringIgnoringCase(status->valuestring, "Executed-Success");
  if (const cJSON* data = cJSON_GetObjectItem(fes, "statusCodeData")) {
    const cJSON* subject = cJSON_GetObjectItem(data, "subjectCode");
    const cJSON* reason = cJSON_GetObjectItem(data, "reasonCode");
    const char* subjectText = cJSON_IsString(subject) ? subject->valuestring : nullptr;
    const char* reasonText = cJSON_IsString(reason) ? reason->valuestring : nullptr;
    lpaLogMessage(LPA_LOG_INF, "_checkJSONresponseStatusSuccessful(): subjectCode: %s reasonCode : %s",
                  subjectText ? subjectText : "N/A", reasonText ? reasonText : "N/A");
    if ((subjectText || reasonText) && callbacks && callbacks->appEventExecutionErrorCallback) {
      lpaLogMessage(LPA_LOG_DEB, "Creating Notification Error ...");
      // The second field is a bit mask of the texts present: 1 for the subject, 2 for the reason,
      // so 3 when both came. The two pointers lead into the caller's JSON tree, which is deleted
      // after this function returns, so a receiver that wants to keep them must copy them.
      LpaExecutionErrorEvent event{1, (subjectText ? 1 : 0) | (reasonText ? 2 : 0), subjectText, reasonText, nullptr};
      lpaLogMessage(LPA_LOG_DEB, "Sending Notification Error to LPA application ...");
      callbacks->appEventExecutionErrorCallback(callbacks->context, &event);
    }
  }
  return ok;
}

// Opens the session: it posts the challenge and stores the transaction id and four decoded members
// in `data`. The later calls take that id as text. A failure part way leaves the members decoded
// so far in `data`, and _freeServerData releases them.
bool lpaManagerES9Plus_InitiateAuthentication(LpaServerData* data, const LpaCallbacks* callbacks,
                                              const char* euiccChallenge, const char* euiccInfo1,
                                              const char* smdpAddress) {
  lpaLogMessage(LPA_LOG_INF, "lpaManagerES9Plus_InitiateAuthentication ...");
  if (!data || !euiccChallenge || !euiccInfo1 || !smdpAddress) {
    lpaSetLastErrorCode(LPA_ERROR_INVALID_PARAMETER);
    return false;
  }
  char target[kLpaUrlMax + 1];
  const std::size_t addressLength = strnlen(smdpAddress, kLpaUrlMax + 1);
  if (!lpaIsPlainServerAddress(smdpAddress, addressLength) ||
      !AddressAndPath(smdpAddress, addressLength, kPathInitiate, target, sizeof target)) {
    lpaLogMessage(LPA_LOG_ERR, "Invalid address");
    lpaSetLastErrorCode(LPA_ERROR_INVALID_SERVER_ADDRESS);
    return false;
  }
  cJSON* body = NewBody();
  if (!body) return false;
  const char* names[] = {"euiccInfo1", "euiccChallenge", "smdpAddress"};
  // The address goes into the body exactly as given. Only the URL has its host lower-cased, later
  // in lpaManagerES9Plus_ExecutePost.
  const char* values[] = {euiccInfo1, euiccChallenge, smdpAddress};
  if (!AddStrings(body, names, values, 3)) {
    cJSON_Delete(body);
    lpaSetLastErrorCode(LPA_ERROR_INSUFFICIENT_BUFFER);
    return false;
  }
  std::uint8_t responded = 0;
  std::int32_t status = 0;
  const char* response = PostJson(target, body, &responded, &status, callbacks);
  if (!response) {
    lpaLogMessage(LPA_LOG_ERR, "Server communication error detected!");
    lpaSetLastErrorCode(LPA_ERROR_SERVER_COMMUNICATION_ISSUE);
    return false;
  }
  if (status <= 0) {
    lpaLogMessage(LPA_LOG_ERR, "initiateAuthentication() => HTTP Request return invalid httpCode !");
    lpaSetLastErrorCode(LPA_ERROR_INVALID_SERVER_RESPONSE);
    httpMediaHttpExectueCleanup();
    return false;
  }
  lpaLogMessage(LPA_LOG_INF, "initiateAuthentication() => HTTP Request return httpCode=%d", status);
  lpaEs9LogBody("<<  HTTP response", response);
  // Parsing has to come before the cleanup, because `response` is a buffer of the HTTP layer. The
  // tree holds its own copies of the strings, so it stays usable afterwards.
  cJSON* json = cJSON_Parse(response);
  httpMediaHttpExectueCleanup();
  if (!json) {
    lpaLogMessage(LPA_LOG_ERR, "json pack into cjson error...");
    lpaSetLastErrorCode(LPA_ERROR_CJSON_PARSE_FAILURE);
    return false;
  }
  bool ok = _checkJSONresponseStatusSuccessful(json, callbacks);
  if (ok) {
    const cJSON* tid = cJSON_GetObjectItem(json, "transactionId");
    // A missing or non-string id is given the length kLpaTransactionIdBuffer, so the single test
    // below rejects missing, overlong and empty ids alike.
    const std::size_t tidLength =
        cJSON_IsString(tid) && tid->valuestring ? strnlen(tid->valuestring, kLpaTransactionIdBuffer) : kLpaTransactionIdBuffer;
    if (tidLength >= kLpaTransactionIdBuffer || tidLength == 0) {
      lpaLogMessage(LPA_LOG_ERR, "Failed to get transactionId from server");
      lpaSetLastErrorCode(LPA_ERROR_INVALID_TRANSACTIONID);
      ok = false;
    } else {
      if (data->_transactionId.val) LPA_FREE(data->_transactionId.val);
      data->_transactionId.val = LPA_ALLOC(kLpaTransactionIdBuffer);
      if (!data->_transactionId.val) {
        lpaSetLastErrorCode(LPA_ERROR_INSUFFICIENT_BUFFER);
        ok = false;
      } else {
        // The length is below the buffer size and the buffer is cleared first, so the stored id is
        // always terminated. `len` does not count the terminator.
        std::memset(data->_transactionId.val, 0, kLpaTransactionIdBuffer);
        std::memcpy(data->_transactionId.val, tid->valuestring, tidLength);
        data->_transactionId.len = static_cast<std::uint32_t>(tidLength);
        lpaLogMessage(LPA_LOG_INF, "transactionId : %s ", tid->valuestring);
      }
    }
  }
  // Each row ties a JSON name to its size limit, its place in `data` and the error code for a
  // missing or undecodable value. The limit must exceed the estimate of DecodedEstimate: 1536
  // admits up to 2044 Base64 characters, or 1533 decoded bytes.
  struct Field {
    const char* name;
    std::uint32_t capacity;
    LpaBuffer* out;
    std::int32_t error;
  } fields[] = {
      {"serverSigned1", 350, &data->_serverSigned1, LPA_ERROR_INVALID_SERVERSIGNED1},
      {"serverSignature1", 100, &data->_serverSignature1, LPA_ERROR_INVALID_SERVERSIGNATURE1},
      {"euiccCiPKIdToBeUsed", 40, &data->_euiccCiPKIdToBeUsed, LPA_ERROR_INVALID_EUICCCIPKIDTOBEUSED},
      {"serverCertificate", 1536, &data->_serverCertificate, LPA_ERROR_INVALID_SERVERCERTIFICATE},
  };
  // The loop is skipped when the status or the transaction id was refused, and it ends at the
  // first bad member, so the error code names the first failure.
  for (const Field& f : fields) {
    if (!ok) break;
    switch (DecodeMember(json, f.name, f.capacity, f.out)) {
      case Member::kOk:
        break;
      case Member::kMissing:
        lpaLogMessage(LPA_LOG_ERR, "Failed to get %s from server", f.name);
        lpaSetLastErrorCode(f.error);
        ok = false;
        break;
      case Member::kBadBase64:
        lpaSetLastErrorCode(f.error);
        ok = false;
        break;
      case Member::kTooLarge:
      case Member::kNoMemory:
        lpaSetLastErrorCode(LPA_ERROR_INSUFFICIENT_BUFFER);
        ok = false;
        break;
    }
  }
  cJSON_Delete(json);
  return ok;
}

// Second step of the session: `transactionId` must be the id stored by
// lpaManagerES9Plus_InitiateAuthentication, and the response has to repeat it. On success the
// signed data, signature, metadata and certificate needed for the download step are in `data`.
bool lpaManagerAuthenticateClient(LpaServerData* data, const LpaCallbacks* callbacks, const char* transactionId,
                                  const char* smdpAddress, const char* authenticateServerResponse) {
  lpaLogMessage(LPA_LOG_INF, "lpaManagerAuthenticateClient ...");
  if (!data || !transactionId || !smdpAddress || !authenticateServerResponse) {
    lpaSetLastErrorCode(LPA_ERROR_INVALID_PARAMETER);
    return false;
  }
  lpaLogMessage(LPA_LOG_INF, "lpaManagerAuthenticateClient() => Step1 : authenticateClient ...");
  char target[kLpaUrlMax + 1];
  if (!AddressAndPath(smdpAddress, strnlen(smdpAddress, kLpaUrlMax + 1), kPathAuthenticate, target, sizeof target)) {
    lpaLogMessage(LPA_LOG_ERR, "No enought memory to manage authClientSmdpAddr !");
    lpaSetLastErrorCode(LPA_ERROR_INSUFFICIENT_BUFFER);
    return false;
  }
  cJSON* body = NewBody();
  if (!body) return false;
  const char* names[] = {"transactionId", "authenticateServerResponse"};
  const char* values[] = {transactionId, authenticateServerResponse};
  if (!AddStrings(body, names, values, 2)) {
    cJSON_Delete(body);
    lpaLogMessage(LPA_LOG_ERR, "No enough memory to create CJSON object !");
    lpaSetLastErrorCode(LPA_ERROR_INSUFFICIENT_BUFFER);
    return false;
  }
  // The error state is read without clearing it, so that an error raised by the post can be told
  // from an older one. If the state was clean and a 202 with data arrives, the post sets an error
  // and the exchange is refused although a body came back. If an error was already pending, only a
  // missing response counts.
  const std::int32_t errorBefore = lpaGetErrorCodeNoClear();
  std::uint8_t responded = 0;
  std::int32_t status = 0;
  const char* response = PostJson(target, body, &responded, &status, callbacks);
  if (!response) lpaLogMessage(LPA_LOG_ERR, "Server communication issue (ptrHttpAuthClientResp is NULL)");
  else if (status <= 0)
    lpaLogMessage(LPA_LOG_ERR, "_lpaManagerAuthenticateClientSendRequest() => HTTP Request return invalid httpCode !");
  if (!response || (errorBefore == LPA_NO_ERROR && lpaGetErrorCodeNoClear() != LPA_NO_ERROR)) {
    lpaLogMessage(LPA_LOG_ERR,
                  "lpaManagerAuthenticateClient() => ptrHttpAuthClientResp is NULL or lpaError not equal to LPA_NO_ERROR");
    if (response) httpMediaHttpExectueCleanup();
    lpaSetLastErrorCode(LPA_ERROR_AUTHENTICATE_CLIENT_EXCHANGE);
    return false;
  }
  lpaLogMessage(LPA_LOG_INF, "lpaManagerAuthenticateClient() => Step2 : manage response ...");
  lpaEs9LogBody("<<  HTTP response", response);
  cJSON* json = cJSON_Parse(response);
  httpMediaHttpExectueCleanup();
  if (!json) {
    lpaSetLastErrorCode(LPA_ERROR_CJSON_PARSE_FAILURE);
    return false;
  }
  bool ok = true;
  // Failures after the parsing are collected here and set once at the end, after the tree is
  // deleted. Missing and undecodable members share one code in this function, unlike the
  // per-member codes of the first step.
  std::int32_t failure = LPA_NO_ERROR;
  if (!_checkJSONresponseStatusSuccessful(json, callbacks)) {
    lpaLogMessage(LPA_LOG_ERR, "cJSON content error !");
    failure = LPA_ERROR_FAILED_AUTHENTICATE_CLIENT;
    ok = false;
  } else if (!SameTransactionId(json, transactionId)) {
    failure = LPA_ERROR_INVALID_TRANSACTIONID;
    ok = false;
  }
  lpaLogMessage(LPA_LOG_INF, "lpaManagerAuthenticateClient() => Step3 : extract data from HTTP response ...");
  struct Field {
    const char* name;
    std::uint32_t capacity;
    LpaBuffer* out;
  } fields[] = {{"smdpSigned2", 350, &data->_smdpSigned2},
                {"smdpSignature2", 100, &data->_smdpSignature2},
                {"profileMetadata", 2048, &data->_profileMetadata},
                {"smdpCertificate", 1536, &data->_smdpCertificate}};
  for (const Field& f : fields) {
    if (!ok) break;
    lpaLogMessage(LPA_LOG_DEB, "Extracting data for <%s> ...", f.name);
    switch (DecodeMember(json, f.name, f.capacity, f.out)) {
      case Member::kOk:
        break;
      case Member::kMissing:
        lpaLogMessage(LPA_LOG_ERR, "lpaManagerAuthenticateClientExtractDataFromCJSON () => '%s' not found on JSON response",
                      f.name);
        failure = LPA_ERROR_AUTHENTICATE_CLIENT_EXCHANGE;
        ok = false;
        break;
      case Member::kBadBase64:
        failure = LPA_ERROR_AUTHENTICATE_CLIENT_EXCHANGE;
        ok = false;
        break;
      case Member::kTooLarge:
      case Member::kNoMemory:
        failure = LPA_ERROR_INSUFFICIENT_BUFFER;
        ok = false;
        break;
    }
  }
  lpaLogMessage(LPA_LOG_DEB, "Do memory cleanup ...");
  cJSON_Delete(json);
  if (ok) {
    lpaLogMessage(LPA_LOG_INF, "lpaManagerAuthenticateClient() =>  return TRUE");
    return true;
  }
  lpaLogMessage(LPA_LOG_ERR, "lpaManagerAuthenticateClient() => LPA Error : 0x%04X", static_cast<unsigned>(failure));
  lpaSetLastErrorCode(failure);
  return false;
}

// Fetches the package itself. It differs from the other steps in that the buffer is sized from the
// text received instead of a fixed capacity, since a package can be far larger than the signed
// members. `data` is changed only after the status and the transaction id have been accepted.
bool lpaManagerGetBoundProfilePackage(LpaServerData* data, const LpaCallbacks* callbacks, const char* transactionId,
                                      const char* smdpAddress, const char* prepareDownloadResponse) {
  lpaLogMessage(LPA_LOG_INF, "lpaManagerGetBoundProfilePackage ...");
  if (!data || !transactionId || !smdpAddress || !prepareDownloadResponse) {
    lpaSetLastErrorCode(LPA_ERROR_INVALID_PARAMETER);
    return false;
  }
  char target[kLpaUrlMax + 1];
  if (!AddressAndPath(smdpAddress, strnlen(smdpAddress, kLpaUrlMax + 1), kPathGetBpp, target, sizeof target)) {
    lpaLogMessage(LPA_LOG_ERR, "Invalid Address");
    return false;
  }
  cJSON* body = NewBody();
  if (!body) return false;
  const char* names[] = {"transactionId", "prepareDownloadResponse"};
  const char* values[] = {transactionId, prepareDownloadResponse};
  if (!AddStrings(body, names, values, 2)) {
    cJSON_Delete(body);
    lpaSetLastErrorCode(LPA_ERROR_INSUFFICIENT_BUFFER);
    return false;
  }
  std::uint8_t responded = 0;
  std::int32_t status = 0;
  const char* response = PostJson(target, body, &responded, &status, callbacks);
  if (!response || !responded) {
    lpaLogMessage(LPA_LOG_ERR, "Server communication error detected!");
    lpaSetLastErrorCode(LPA_ERROR_SERVER_COMMUNICATION_ISSUE);
    if (response) httpMediaHttpExectueCleanup();
    return false;
  }
  if (status <= 0) lpaLogMessage(LPA_LOG_ERR, "getBoundProfilePackage() => HTTP Request return invalid httpCode !");
  lpaEs9LogBody("<<  HTTP response:", response);
  cJSON* json = cJSON_Parse(response);
  httpMediaHttpExectueCleanup();
  if (!json) {
    lpaSetLastErrorCode(LPA_ERROR_CJSON_PARSE_FAILURE);
    return false;
  }
  if (!_checkJSONresponseStatusSuccessful(json, callbacks)) {
    cJSON_Delete(json);
    return false;
  }
  // A package of another session is neither decoded nor loaded.
  const cJSON* tid = cJSON_GetObjectItem(json, "transactionId");
  if (!cJSON_IsString(tid) || !tid->valuestring) {
    lpaLogMessage(LPA_LOG_ERR, "Failed to get transactionId from server");
    lpaSetLastErrorCode(LPA_ERROR_INVALID_TRANSACTIONID);
    cJSON_Delete(json);
    return false;
  }
  if (std::strcmp(tid->valuestring, transactionId) != 0) {
    lpaLogMessage(LPA_LOG_ERR, "Invalid transactionId from server");
    lpaSetLastErrorCode(LPA_ERROR_INVALID_TRANSACTIONID);
    cJSON_Delete(json);
    return false;
  }
  const cJSON* bpp = cJSON_GetObjectItem(json, "boundProfilePackage");
  const char* text = nullptr;
  // cJSON keeps the text of both String and Raw items in `valuestring`, so both kinds are decoded
  // the same way. Any other kind leaves `text` null and the call fails.
  if (cJSON_IsString(bpp)) {
    lpaLogMessage(LPA_LOG_DEB, "boundProfilePackage cJSON object is String type");
    text = bpp->valuestring;
  } else if (cJSON_IsRaw(bpp)) {
    lpaLogMessage(LPA_LOG_DEB, "boundProfilePackage cJSON object is Raw type");
    text = bpp->valuestring;
  } else {
    lpaLogMessage(LPA_LOG_ERR, "boundProfilePackage cJSON object not String or Raw type");
  }
  bool ok = false;
  if (text) {
    const std::size_t textLength = std::strlen(text);
    const std::uint32_t estimate = DecodedEstimate(textLength);
    lpaLogMessage(LPA_LOG_DEB, "bindata size : %llu bytes", static_cast<unsigned long long>(textLength));
    lpaLogMessage(LPA_LOG_DEB, "bindata decoded size : %u bytes", estimate);
    // An estimate equal to the maximum is still allowed. The estimate is also the size allocated:
    // a text of 4000 characters takes 3001 bytes.
    if (estimate > kLpaBoundProfilePackageMax) {
      lpaLogMessage(LPA_LOG_ERR, "_boundProfilePackage size (%u) is greater than maximum allowed :%u !", estimate,
                    kLpaBoundProfilePackageMax);
    } else {
      if (data->_boundProfilePackage.val) LPA_FREE(data->_boundProfilePackage.val);
      data->_boundProfilePackage.val = LPA_ALLOC(estimate);
      // The length is zero until the decoding has succeeded, so a failed allocation or decoding
      // does not leave the length of an earlier package beside the new pointer.
      data->_boundProfilePackage.len = 0;
      if (data->_boundProfilePackage.val) {
        std::memset(data->_boundProfilePackage.val, 0, estimate);
        std::uint32_t decoded = 0;
        if (base64Decode(text, static_cast<std::uint32_t>(textLength), data->_boundProfilePackage.val, &decoded,
                         estimate)) {
          data->_boundProfilePackage.len = decoded;
          lpaLogMessage(LPA_LOG_DEB, "boundProfilePackage HEX (%u bytes)", decoded);
          ok = true;
        } else {
          lpaLogMessage(LPA_LOG_ERR, "Failed to decode boundProfilePackage from base64 !");
          LPA_FREE(data->_boundProfilePackage.val);
          data->_boundProfilePackage.val = nullptr;
        }
      }
    }
  }
  if (!ok) lpaLogMessage(LPA_LOG_ERR, "Invalid boundProfilePackage from server !");
  cJSON_Delete(json);
  return ok;
}

// Sends one pending notification. `address` comes with its length and need not be terminated. Only
// a 204 makes this true; every other outcome sets the notification error code at the end, so a
// caller can keep the notification and send it again later.
bool handleNotification(const char* address, std::uint32_t addressLength, const char* pendingNotification,
                        const LpaCallbacks* callbacks) {
  lpaLogMessage(LPA_LOG_INF, "ES9plus handleNotification ...");
  if (!address || !pendingNotification) {
    lpaSetLastErrorCode(LPA_ERROR_INVALID_PARAMETER);
    return false;
  }
  char target[kLpaUrlMax + 1];
  // AddressAndPath makes the same check, but doing it here first keeps the two causes apart: what
  // still fails below is a matter of length and gets a different error code.
  if (!lpaIsPlainServerAddress(address, addressLength)) {
    lpaLogMessage(LPA_LOG_ERR, "The server address is not a host name with an optional port: refused.");
    lpaSetLastErrorCode(LPA_ERROR_INVALID_SERVER_ADDRESS);
    return false;
  }
  if (!AddressAndPath(address, addressLength, kPathNotification, target, sizeof target)) {
    lpaLogMessage(LPA_LOG_ERR, "No enough memory to update pirNotiSmdpAddr !");
    lpaSetLastErrorCode(LPA_ERROR_INSUFFICIENT_BUFFER);
    return false;
  }
  cJSON* body = NewBody();
  if (!body) return false;
  const char* names[] = {"pendingNotification"};
  const char* values[] = {pendingNotification};
  if (!AddStrings(body, names, values, 1)) {
    cJSON_Delete(body);
    lpaSetLastErrorCode(LPA_ERROR_INSUFFICIENT_BUFFER);
    return false;
  }
  std::uint8_t responded = 0;
  std::int32_t status = 0;
  const char* response = PostJson(target, body, &responded, &status, callbacks);
  bool ok = false;
  if (responded && status == 204) {
    lpaLogMessage(LPA_LOG_INF, "lpaManagerES9Plus_ExecutePost() return true (httpCode=%d)", status);
    lpaLogMessage(LPA_LOG_INF, "Success to send notification to server and get the status code (No data expected)");
    ok = true;
  } else if (responded && status == 200 && response) {
    lpaLogMessage(LPA_LOG_WAR,
                  "HTTP Code 200 with data always present on error case (on notification management). Try to retrieve error code.");
    // The body is parsed only for what _checkJSONresponseStatusSuccessful logs and reports to the
    // application. `ok` stays false even if the JSON says "Executed-Success".
    cJSON* json = cJSON_Parse(response);
    if (!json) lpaLogMessage(LPA_LOG_ERR, "json pack into cjson error...");
    else if (_checkJSONresponseStatusSuccessful(json, callbacks))
      lpaLogMessage(LPA_LOG_INF, "No error reported in JSON object...");
    cJSON_Delete(json);
  } else if (responded && status == 200) {
    lpaLogMessage(LPA_LOG_ERR, "HTTP Code 200 without data !");
  } else if (responded && status >= 200 && status <= 299) {
    lpaLogMessage(LPA_LOG_ERR, "handleNotification() => Other 2xx HTTP Code not authorized for Handle Notification !");
  } else if (responded) {
    lpaLogMessage(LPA_LOG_ERR, "handleNotification() => Not 2xx HTTP Code ");
  } else {
    lpaLogMessage(LPA_LOG_ERR, "Unable to send successfully notification to server");
  }
  lpaLogMessage(LPA_LOG_DEB, "+httpMediaHttpExectueCleanup()");
  // Runs after the parsing above, which still reads the HTTP buffer. It also covers the 204
  // answer, for which lpaManagerES9Plus_ExecutePost returns without a cleanup.
  httpMediaHttpExectueCleanup();
  if (!ok) lpaSetLastErrorCode(LPA_ERROR_FAILED_SEND_NOTIFICATION_OR_NOT_GET_STATUS_CODE);
  return ok;
}

// Asks an SM-DS for its events through the authenticateClient path. True means that the server's
// answer was accepted. Missing entries or unusable fields are reported only through the last error
// code, so a caller should read that as well as the result.
bool lpaManagerEventRetrieval(const char* transactionId, const LpaCallbacks* callbacks, const char* smdsAddress,
                              const char* authenticateServerResponse, SmdsEventList* events) {
  lpaLogMessage(LPA_LOG_INF, "lpaManagerEventRetrieval ...");
  if (!transactionId || !smdsAddress || !authenticateServerResponse || !events) {
    lpaSetLastErrorCode(LPA_ERROR_INVALID_PARAMETER);
    return false;
  }
  char target[kLpaUrlMax + 1];
  if (!AddressAndPath(smdsAddress, strnlen(smdsAddress, kLpaUrlMax + 1), kPathAuthenticate, target, sizeof target)) {
    lpaLogMessage(LPA_LOG_ERR, " Invalid Address");
    return false;
  }
  cJSON* body = NewBody();
  if (!body) return false;
  const char* names[] = {"transactionId", "authenticateServerResponse"};
  const char* values[] = {transactionId, authenticateServerResponse};
  if (!AddStrings(body, names, values, 2)) {
    cJSON_Delete(body);
    lpaSetLastErrorCode(LPA_ERROR_INSUFFICIENT_BUFFER);
    return false;
  }
  std::uint8_t responded = 0;
  std::int32_t status = 0;
  const char* response = PostJson(target, body, &responded, &status, callbacks);
  if (!response || !responded) {
    lpaLogMessage(LPA_LOG_ERR, "Server communication error detected!");
    lpaSetLastErrorCode(LPA_ERROR_SERVER_COMMUNICATION_ISSUE);
    if (response) httpMediaHttpExectueCleanup();
    return false;
  }
  if (status <= 0) lpaLogMessage(LPA_LOG_ERR, "lpaManagerEventRetrieval() => HTTP Request return invalid httpCode !");
  else lpaLogMessage(LPA_LOG_INF, "lpaManagerEventRetrieval() => HTTP Request return httpCode=%d", status);
  lpaEs9LogBody("<<  HTTP response", response);
  cJSON* json = cJSON_Parse(response);
  httpMediaHttpExectueCleanup();
  if (!json) {
    lpaSetLastErrorCode(LPA_ERROR_CJSON_PARSE_FAILURE);
    return false;
  }
  if (!_checkJSONresponseStatusSuccessful(json, callbacks)) {
    cJSON_Delete(json);
    return false;
  }
  const cJSON* entries = cJSON_GetObjectItem(json, "eventEntries");
  if (!entries) {
    lpaLogMessage(LPA_LOG_ERR, "Not found eventEntries");
    lpaSetLastErrorCode(LPA_ERROR_INVALID_EVENT_ENTRIES);
  } else {
    // An eventEntries member that is not an array counts as an empty list and gives a count of 0.
    const int reported = cJSON_IsArray(entries) ? cJSON_GetArraySize(entries) : 0;
    // The list holds 16 entries: the rest stay on the SM-DS for a later call.
    if (reported > kSmdsEventListEntries)
      lpaLogMessage(LPA_LOG_WAR, "The SM-DS reported %d events; the first %d are read.", reported, kSmdsEventListEntries);
    // With 20 events reported, 16 are read and counted, so the index below stays within
    // `events->entries`.
    const int count = reported > kSmdsEventListEntries ? kSmdsEventListEntries : reported;
    events->count = static_cast<std::uint32_t>(count);
    for (int i = 0; i < count; ++i) {
      const cJSON* entry = cJSON_GetArrayItem(entries, i);
      const cJSON* eventId = cJSON_GetObjectItem(entry, "eventId");
      const cJSON* address = cJSON_GetObjectItem(entry, "rspServerAddress");
      SmdsEvent& out = events->entries[i];
      char hidden[48];
      // A text that is too long is refused instead of being cut, because a shortened id or address
      // would point to something else. The two fields are checked separately. An entry with a bad
      // field keeps its place in the count, and that field keeps whatever the caller's list held
      // before.
      if (cJSON_IsString(eventId) && eventId->valuestring && std::strlen(eventId->valuestring) <= 254) {
        std::snprintf(out.eventId, sizeof out.eventId, "%s", eventId->valuestring);
        // Only the length of the id is handed to lpaHiddenText, so the id itself does not appear
        // in the log.
        lpaLogMessage(LPA_LOG_INF, "the eventId: %s", lpaHiddenText(std::strlen(out.eventId), hidden, sizeof hidden));
      } else {
        lpaLogMessage(LPA_LOG_ERR, "Failed to get eventId");
        lpaSetLastErrorCode(LPA_ERROR_INVALID_EVENT_ID);
      }
      if (cJSON_IsString(address) && address->valuestring && std::strlen(address->valuestring) <= 127) {
        std::snprintf(out.rspServerAddress, sizeof out.rspServerAddress, "%s", address->valuestring);
        lpaLogMessage(LPA_LOG_INF, "the rspServerAddress: %s", out.rspServerAddress);
      } else {
        lpaLogMessage(LPA_LOG_ERR, "Failed to get rspServerAddress");
        lpaSetLastErrorCode(LPA_ERROR_INVALID_RSP_SERVER_ADDRESS);
      }
    }
  }
  cJSON_Delete(json);
  return true;
}

// Takes the raw bytes of the cancel response and encodes them here, whereas the other requests
// receive Base64 text. True requires a 200 whose JSON reports success. The parameter, encoding and
// address checks before the post also return false.
bool _lpaManagerES9SendCancelSession(const char* transactionId, const std::uint8_t* cancelSessionResponse,
                                     std::uint32_t cancelSessionResponseLength, const char* smdpAddress,
                                     const LpaCallbacks* callbacks) {
  lpaLogMessage(LPA_LOG_INF, "_lpaManagerES9SendCancelSession...");
  if (!transactionId || !smdpAddress) {
    lpaLogMessage(LPA_LOG_ERR, "_lpaManagerES9SendCancelSession: Invalid Parameters.");
    return false;
  }
  const std::size_t tidLength = strnlen(transactionId, kLpaTransactionIdBuffer);
  if (tidLength == 0 || tidLength >= kLpaTransactionIdBuffer || !cancelSessionResponse ||
      cancelSessionResponseLength == 0) {
    lpaLogMessage(LPA_LOG_ERR, "_lpaManagerES9SendCancelSession: Invalid cancelSessionResponse object.");
    return false;
  }
  // Base64 turns each started group of 3 bytes into 4 characters, and one more byte is for the
  // terminator. 100 bytes make 34 groups and need 137 characters; a single byte needs 5.
  const std::uint32_t capacity = (cancelSessionResponseLength + 2) / 3 * 4 + 1;
  char* encoded = reinterpret_cast<char*>(LPA_ALLOC(capacity));
  if (!encoded) {
    lpaLogMessage(LPA_LOG_ERR, "_lpaManagerES9SendCancelSession: Cannot allocate memory for cancelSessionResponseBase64.");
    return false;
  }
  std::uint32_t encodedLength = 0;
  if (!base64Encode(cancelSessionResponse, cancelSessionResponseLength, encoded, &encodedLength, capacity)) {
    lpaLogMessage(LPA_LOG_ERR, "_lpaManagerES9SendCancelSession: Cannot convert cancelSessionResponse in Base64.");
    LPA_FREE(encoded);
    return false;
  }
  cJSON* body = cJSON_CreateObject();
  if (!body) {
    lpaLogMessage(LPA_LOG_ERR, "_lpaManagerES9SendCancelSession: Cannot create JSON object.");
    LPA_FREE(encoded);
    return false;
  }
  const char* names[] = {"transactionId", "cancelSessionResponse"};
  const char* values[] = {transactionId, encoded};
  const bool built = AddStrings(body, names, values, 2);
  // The JSON object has its own copy by now, so the encoded text can go before the result is
  // checked, and one release serves both outcomes.
  LPA_FREE(encoded);
  if (!built) {
    lpaLogMessage(LPA_LOG_ERR, "_lpaManagerES9SendCancelSession: Cannot build JSON object.");
    cJSON_Delete(body);
    return false;
  }
  char target[kLpaUrlMax + 1];
  if (!AddressAndPath(smdpAddress, strnlen(smdpAddress, kLpaUrlMax + 1), kPathCancel, target, sizeof target)) {
    lpaLogMessage(LPA_LOG_ERR, "_lpaManagerES9SendCancelSession: HTTP address is too long.");
    // The body belongs to this function until PostJson takes it over, so this last return before
    // the post has to delete it.
    cJSON_Delete(body);
    return false;
  }
  std::uint8_t responded = 0;
  std::int32_t status = 0;
  const char* response = PostJson(target, body, &responded, &status, callbacks);
  lpaLogMessage(LPA_LOG_INF, "_lpaManagerES9SendCancelSession: HTTP Request return httpCode = %d", status);
  bool ok = false;
  // The order of the tests matters: `responded` first, since the status means nothing without an
  // answer, then 200 with data, and the remaining codes only for the log. A 204 is not taken as
  // confirmation here, in contrast to handleNotification, because the server's JSON is what
  // confirms the cancellation.
  if (!responded) {
    lpaLogMessage(LPA_LOG_ERR, "_lpaManagerES9SendCancelSession: Invalid HTTP exchange !");
  } else if (status <= 0) {
    lpaLogMessage(LPA_LOG_ERR, "_lpaManagerES9SendCancelSession: HTTP Request return invalid httpCode !");
  } else if (status == 200 && response) {
    lpaLogMessage(LPA_LOG_INF, "_lpaManagerES9SendCancelSession: HTTP Code 200 with data, analysing server response.");
    cJSON* json = cJSON_Parse(response);
    if (!json) {
      lpaLogMessage(LPA_LOG_ERR, "_lpaManagerES9SendCancelSession: json pack into cjson error...");
      lpaSetLastErrorCode(LPA_ERROR_INVALID_SERVER_RESPONSE);
    } else if (_checkJSONresponseStatusSuccessful(json, callbacks)) {
      lpaLogMessage(LPA_LOG_INF, "_lpaManagerES9SendCancelSession: Cancel Session confirmed successful by server.");
      ok = true;
    } else {
      lpaLogMessage(LPA_LOG_ERR, "_lpaManagerES9SendCancelSession: Server reported an error.");
      lpaSetLastErrorCode(LPA_ERROR_FAILED_CANCEL_SESSION);
    }
    cJSON_Delete(json);
  } else if (status == 200) {
    lpaLogMessage(LPA_LOG_ERR, "HTTP Code 200 without data !");
  } else if (status == 204) {
    lpaLogMessage(LPA_LOG_ERR,
                  "_lpaManagerES9SendCancelSession: Confirmation JSON is missing, but server return operation successfull ? (http 204).");
  } else if (status >= 200 && status <= 299) {
    lpaLogMessage(LPA_LOG_ERR, "_lpaManagerES9SendCancelSession: Other 2xx HTTP Code not authorized for Cancel Session !");
  } else {
    lpaLogMessage(LPA_LOG_ERR, "_lpaManagerES9SendCancelSession: Not 2xx HTTP Code ");
  }
  httpMediaHttpExectueCleanup();
  return ok;
}
