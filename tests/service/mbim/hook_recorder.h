// A recorder of the scenario starters and stoppers in the hook table: each
// call adds its short name, and Take() gives them in order, blank-separated.
#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "service/ServiceHooks.h"

namespace service_test {

// Lets a test see which scenario timers are started and stopped, and in what order, without
// running them. InstallRecorder points the hook entries at lambdas that only add a name to the
// shared g_calls, and Take returns the names and empties the list. Each Take therefore reports
// just the calls since the one before.
class HookRecorder {
 public:
  void Add(const char* call) {
    std::lock_guard<std::mutex> lock(mu_);
    calls_.push_back(call);
  }
  std::string Take() {
    std::lock_guard<std::mutex> lock(mu_);
    std::string out;
    // Calls to StopNIA and then StartDisconnect give "StopNIA StartDisconnect"; no calls give an
    // empty text.
    for (const auto& c : calls_) out += (out.empty() ? "" : " ") + c;
    calls_.clear();
    return out;
  }

 private:
  std::mutex mu_;
  std::vector<std::string> calls_;
};

// Being inline, it is one object for all source files that include this header.
inline HookRecorder g_calls;

// Overwrites the entries without saving them, so hooks assigned later replace the recorder again.
inline void InstallRecorder() {
  ServiceHooks& h = Hooks();
  h.StartCellularMissingTimer = [] { g_calls.Add("StartCellularMissing"); };
  h.StartDisconnectTimer = [] { g_calls.Add("StartDisconnect"); };
  h.StartNIATimer = [] { g_calls.Add("StartNIA"); };
  h.StartNoServiceTimer = [] { g_calls.Add("StartNoService"); };
  h.StartSimLostTimer = [] { g_calls.Add("StartSimLost"); };
  h.StopCellularMissingTimer = [] { g_calls.Add("StopCellularMissing"); };
  h.StopDisconnectTimer = [] { g_calls.Add("StopDisconnect"); };
  h.StopNIATimer = [] { g_calls.Add("StopNIA"); };
  h.StopNoServiceTimer = [] { g_calls.Add("StopNoService"); };
  h.StopSimLostTimer = [] { g_calls.Add("StopSimLost"); };
  h.StartYellowBangTimer = [] { g_calls.Add("StartYellowBang"); };
  h.StartConditionalScenario = [] { g_calls.Add("StartConditional"); };
}

}  // namespace service_test
