// The simulated module's AT port, fed command lines of any bytes: its RF
// test, TX power, forced-TX and tuner commands (and every other one) answer
// each line with one reply that ends in a final result line, and the RF
// model keeps its tables' sizes whatever it is sent.
#include <string>

#include "FuzzInput.h"
#include "sim/at_command_table.h"
#include "sim/at_engine.h"
#include "sim/module_state.h"

namespace {

// Lines the fuzzer starts from, chosen by the first byte.
const char* const kPrefixes[] = {"AT+ERFTX = ", "AT+EGMC=1,\"NrForcedTx\",", "AT+GTTXRTPO=", "AT+EFMAXPWR=",
                                 "AT+GTTXPWR=", "AT+EMCFC=10,1,1,1,", "AT+GTNRANTSTATE=", "AT+GTRXPATHEN=",
                                 "at+gtlhor=1,0,", "AT+GTANTMIPICFG=", "AT+GTANTGPOCFG=", "AT+CFUN=", ""};

bool EndsInFinalResult(const std::string& reply) {
  for (const char* end : {"\r\nOK\r\n", "\r\nERROR\r\n"})
    if (reply.size() >= std::string(end).size() && reply.compare(reply.size() - std::string(end).size(), std::string::npos, end) == 0)
      return true;
  return reply.find("\r\n+CME ERROR: ") != std::string::npos;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const sim::CommandTable table = sim::BuildAtPortCommands();
  FuzzInput in(data, size);
  sim::ModuleState state = sim::ModuleState::Default();
  sim::AtEngine engine(table, state, "AT");
  engine.Feed("ATE0\r");
  for (int n = 0; n < 8 && !in.empty(); ++n) {
    std::string line = kPrefixes[in.Byte() % std::size(kPrefixes)];
    for (char c : in.Until('\r'))
      if (c != '\n') line += c;
    for (const auto& out : engine.Feed(line + "\r"))
      if (out.kind == sim::AtEngine::Output::kReply) FUZZ_CHECK(EndsInFinalResult(out.text));
  }
  FUZZ_CHECK(state.rf.txPower.size() == 3);
  FUZZ_CHECK(state.rf.nrAntLive.size() == 4 && state.rf.nrAntNv.size() == 4);
  FUZZ_CHECK(state.rf.gpo.size() == 4 && state.rf.tunerCfg.size() == 3 && state.rf.mipiCfg.size() == 2);
  return 0;
}
