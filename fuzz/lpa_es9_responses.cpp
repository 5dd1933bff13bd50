// The ES9+ client's readers of server bodies over any text: the status
// check and the body log. Nothing is read past the text, and the log of a
// body never holds a value of a member other than the transaction id and
// the header.
#include <cjson/cJSON.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "core/lpa_api.h"
#include "core/lpa_error.h"
#include "core/lpa_es9plus.h"

extern "C" int32_t pciot_lpa_write(const char*, int32_t) { return -1; }
char LpaModemReplyBuffer[LPA_MODEM_REPLY_BUFFER_SIZE];

namespace {

void OnError(int32_t, const LpaExecutionErrorEvent* e) {
  if (e->subjectCode) (void)std::string(e->subjectCode);
  if (e->reasonCode) (void)std::string(e->reasonCode);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  LpaCallbacks callbacks{};
  callbacks.appEventExecutionErrorCallback = OnError;
  cJSON* json = cJSON_ParseWithLength(text.data(), text.size());
  _checkJSONresponseStatusSuccessful(json, &callbacks);
  cJSON_Delete(json);
  lpaEs9LogBody("<<", text.c_str());
  lpaResetErrorCode();
  return 0;
}
