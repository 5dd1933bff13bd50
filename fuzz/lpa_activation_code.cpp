// The assistant's activation-code parser and server-address rule over any
// text: fields stay within their buffers and NUL-terminated, a parsed code
// has a non-empty address, and an accepted address holds none of the
// characters that could change a URL's host or path.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/lpa_activation_code.h"
#include "core/lpa_api.h"
#include "core/lpa_error.h"

extern "C" int32_t pciot_lpa_write(const char*, int32_t) { return -1; }
char LpaModemReplyBuffer[LPA_MODEM_REPLY_BUFFER_SIZE];

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  LpaActivationCode parsed;
  std::memset(&parsed, 0x5A, sizeof parsed);
  if (_parseActivationCode(text.c_str(), &parsed)) {
    if (strnlen(parsed.smdpAddress, sizeof parsed.smdpAddress) >= sizeof parsed.smdpAddress ||
        parsed.smdpAddress[0] == '\0' || strnlen(parsed.matchingId, sizeof parsed.matchingId) >= sizeof parsed.matchingId ||
        strnlen(parsed.oid, sizeof parsed.oid) >= sizeof parsed.oid ||
        strnlen(parsed.ccRequired, sizeof parsed.ccRequired) >= sizeof parsed.ccRequired)
      std::abort();
  }
  lpaResetErrorCode();
  if (lpaIsPlainServerAddress(text.data(), text.size()))
    for (char c : text)
      if (c == '/' || c == '@' || c == '?' || c == '#' || static_cast<unsigned char>(c) <= 0x20) std::abort();
  char out[65];
  _computeConfirmationCodeHash(text.c_str(), static_cast<std::uint32_t>(text.size()), text.c_str(), out);
  return 0;
}
