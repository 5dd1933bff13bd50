/*
 * Plays the modem for the card driver. Each text written is recorded and answered by the test's
 * script or, without one, by the simulated eUICC, and the reply is left in the shared buffer
 * before the write returns. One card object serves the whole process, so tests reset it between
 * cases.
 */
#include "scripted_card.h"

#include <cstring>

#include "core/lpa_api.h"

extern "C" {
char LpaModemReplyBuffer[LPA_MODEM_REPLY_BUFFER_SIZE] = {};

int32_t pciot_lpa_write(const char* text, int32_t length) {
  lpa_test::ScriptedCard& card = lpa_test::Card();
  const std::string written(text, static_cast<std::size_t>(length));
  card.sent.push_back(written);
  const std::string reply = card.answer ? card.answer(written) : card.Card(written);
  std::memset(LpaModemReplyBuffer, 0, sizeof LpaModemReplyBuffer);
  // The buffer was just zeroed and its last byte stays free, so a long reply is cut but still ends
  // in a zero.
  std::strncpy(LpaModemReplyBuffer, reply.c_str(), sizeof LpaModemReplyBuffer - 1);
  return length;
}
}

namespace lpa_test {

ScriptedCard& Card() {
  static ScriptedCard card;
  return card;
}

std::string CsimAnswer(const std::string& hex) { return "+CSIM: " + std::to_string(hex.size()) + ",\"" + hex + "\"\rOK"; }

std::string ApduHexOf(const std::string& text) {
  const std::size_t q = text.find('"');
  const std::size_t e = q == std::string::npos ? q : text.find('"', q + 1);
  if (text.rfind("AT+CSIM=", 0) != 0 || e == std::string::npos) return {};
  return text.substr(q + 1, e - q - 1);
}

std::string ScriptedCard::Card(const std::string& text) {
  sim::Bytes apdu;
  if (!sim::FromHex(ApduHexOf(text), apdu) || apdu.empty()) return "\r\nERROR\r\n";
  return CsimAnswer(sim::ToHex(euicc.Transmit(apdu, sim::Euicc::Clock::now())));
}

std::vector<std::string> ScriptedCard::Apdus() const {
  std::vector<std::string> out;
  for (const auto& e : euicc.log()) out.push_back(e.command);
  return out;
}

void ScriptedCard::Reset() {
  answer = nullptr;
  sent.clear();
  // The eUICC is rebuilt in place, so references to it stay good while its state and log start
  // anew.
  euicc.~Euicc();
  new (&euicc) sim::Euicc();
  euicc.SwitchPath(1, sim::Euicc::Clock::time_point{});
}

}  // namespace lpa_test
