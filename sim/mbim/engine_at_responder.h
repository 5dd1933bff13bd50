// The AT tunnel's interpreter: an AT engine session of its own ("MBIM")
// over the AT port's command table and the shared module state, so ATE0
// and the other session settings of the tunnel stay apart from the AT port's.
#pragma once

#include "at_responder.h"
#include "sim/at_command_table.h"
#include "sim/at_engine.h"
#include "sim/module_state.h"

namespace sim {

class EngineAtResponder : public AtResponder {
 public:
  EngineAtResponder(const CommandTable& table, ModuleState& module) : engine_(table, module, "MBIM") {}
  // Echo and reply as the engine produces them; a text without a line end
  // is ended with CR, as the tunnel carries one command per message.
  std::string Answer(std::string_view text) override;

 private:
  AtEngine engine_;
};

}  // namespace sim
