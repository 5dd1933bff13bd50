// The module's MBIM function, without its transport: takes one whole message
// from the host and gives the messages to send back, answers the
// basic-connect CIDs from the modem state and the module's identity, runs the
// maker's extension services, applies the ordered faults to completions and
// builds the state indications. Before OPEN only OPEN is taken; other
// messages get FUNCTION_ERROR NOT_OPENED.
#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "at_responder.h"
#include "extension_services.h"
#include "mbim_faults.h"
#include "mbim_modem_state.h"
#include "mbn/mbim_message.h"
#include "sim/module_state.h"
#include "workbench_services.h"

namespace sim {

class MbimFunction {
 public:
  struct Output {
    mbim::Message message;
    std::chrono::milliseconds delay{0};
  };

  MbimFunction(AtResponder& at, const ModuleState& module, MbimModemState& state);

  std::vector<Output> Receive(const mbim::Message& message);
  // The indication of a basic-connect state; nothing while not opened.
  std::optional<mbim::Message> Indication(std::uint32_t cid) const;

  // The device was closed or restarted: back to not opened.
  void Reset();

  bool opened() const { return opened_; }
  // The size the host announced in OPEN, bounded to what the function can
  // send, or the ordered fragment size when smaller.
  std::uint32_t maxTransfer() const;
  MbimFaults& faults() { return faults_; }
  ExtensionServices& extensions() { return extensions_; }
  // "<service uuid> <cid> <query|set> <payload in hex>" of the last command.
  const std::string& lastCommand() const { return lastCommand_; }
  // The device-service commands (any service but basic connect) received
  // since ClearHistory, oldest first, in the same form; at most
  // kHistoryLength are kept.
  static constexpr std::size_t kHistoryLength = 256;
  const std::deque<std::string>& history() const { return history_; }
  void ClearHistory() { history_.clear(); }

 private:
  ExtensionAnswer BasicConnect(std::uint32_t cid, std::uint32_t type, const mbim::Bytes& info) const;

  const ModuleState& module_;
  MbimModemState& state_;
  ExtensionServices extensions_;
  WorkbenchServices workbench_;
  MbimFaults faults_;
  bool opened_ = false;
  std::uint32_t hostMaxTransfer_ = mbim::kMaxControlTransfer;
  std::string lastCommand_;
  std::deque<std::string> history_;
};

}  // namespace sim
