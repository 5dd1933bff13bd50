// The AT translation's conversion of a modem reply into the "+CSIM:" form
// the assistant's driver reads, in each of its three states, fed replies of
// any bytes. The output is always terminated within its buffer, and a data
// exchange that does not end in OK becomes an ERROR.
#include <cstring>
#include <string>
#include <vector>

#include "FuzzInput.h"
#include "module_info/LpaAtTranslation.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzInput in(data, size);
  const auto state = static_cast<LpaAtTranslationState>(in.Byte() % 3);
  const std::string reply(in.Take(in.remaining()));
  if (reply.find('\0') != std::string::npos) return 0;
  std::vector<char> out(LPA_MODEM_REPLY_BUFFER_SIZE + 16, '\x7F');
  LpaAtTranslationSetState(state);
  pciot_lpa_convert_reply(out.data(), reply.c_str());
  FUZZ_CHECK(std::memchr(out.data(), '\0', LPA_MODEM_REPLY_BUFFER_SIZE) != nullptr);
  for (std::size_t i = LPA_MODEM_REPLY_BUFFER_SIZE; i < out.size(); ++i) FUZZ_CHECK(out[i] == '\x7F');
  const std::string text(out.data());
  if (state == kLpaStateExchange) FUZZ_CHECK(text.rfind("+CSIM:", 0) == 0 || text == "\r\nERROR\r\n");
  if (state == kLpaStateOpening && text != "\r\nERROR\r\n\r\n") FUZZ_CHECK(LpaAtTranslationSession() >= 1 && LpaAtTranslationSession() <= 99);
  LpaAtTranslationSetSession(0);
  return 0;
}
