// The card-text entry the assistant's unit tests link in place of the
// workbench's AT translation: every "AT+CSIM" text the driver writes goes to
// a script, whose answer is left in LpaModemReplyBuffer. By default the
// script is the simulated eUICC itself, reached as a modem passes AT+CSIM on.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "euicc/euicc.h"

namespace lpa_test {

struct ScriptedCard {
  // The answer to one written text, as the driver finds it in the buffer.
  std::function<std::string(const std::string& text)> answer;
  std::vector<std::string> sent;  // every text written, in order
  sim::Euicc euicc;

  // The eUICC's answer in "+CSIM:" form: "+CSIM: <n>,\"<hex>\"\rOK".
  std::string Card(const std::string& text);
  // The command APDUs the card received, in hex.
  std::vector<std::string> Apdus() const;
  void Reset();
};

ScriptedCard& Card();

// "+CSIM: <n>,\"<hex>\"\rOK"
std::string CsimAnswer(const std::string& hex);
// The hex of an "AT+CSIM=n,\"hex\"\r" text, or empty.
std::string ApduHexOf(const std::string& text);

}  // namespace lpa_test
