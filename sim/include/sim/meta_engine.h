// The module's META side: answers the frames of the META library, enters
// META mode at the connect and leaves it when the handle is released, and
// serves the RF calls from its RF model. Fault orders: no answer at all or to
// one ordinal, an error code on a chosen ordinal.
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <optional>
#include <string>

#include "metacore/meta_frame.h"
#include "sim/meta_rf_model.h"
#include "sim/module_state.h"

namespace sim {

class MetaEngine {
 public:
  static constexpr std::size_t kOrdinalLogLength = 256;

  explicit MetaEngine(ModuleState& module) : module_(module) {}

  // The answer to a request, or nothing when the engine stays silent.
  std::optional<metacore::Frame> Answer(const metacore::Frame& request);
  // The port went away: the META session ends.
  void Reset();

  // Fault orders. Ordinal 0 means every ordinal.
  void SetSilent(std::uint32_t ordinal, bool on);
  void SetError(std::uint32_t ordinal, int code) { errors_[ordinal] = code; }
  bool ClearError(std::uint32_t ordinal) { return errors_.erase(ordinal) > 0; }

  // The ordinals received, oldest first, and the same calls with their key
  // arguments ("13205 rat=0 entries=12 blocks=130").
  const std::deque<std::uint32_t>& ordinalLog() const { return log_; }
  const std::deque<std::string>& callLog() const { return calls_; }
  MetaRfModel& rf() { return rf_; }

 private:
  int Serve(const metacore::Frame& request, metacore::Bytes& out);
  void NoteCall(const metacore::Frame& request);

  ModuleState& module_;
  MetaRfModel rf_;
  bool connected_ = false;
  bool silentAll_ = false;
  std::map<std::uint32_t, bool> silent_;
  std::map<std::uint32_t, int> errors_;
  std::deque<std::uint32_t> log_;
  std::deque<std::string> calls_;
};

}  // namespace sim
