// The thermal model's orders:
//   thermal advance <s>             run the sensors, throttling and counts forward
//   thermal hold on|off             freeze every reading (no drift, no jitter)
//   sensor <n> <milli-degrees>|absent|free
//   traffic rate <rx bytes/s> <tx bytes/s>
//   traffic total <rx bytes> <tx bytes>
// and the "set" keys ambient, sar3dbfb and bootstrap_host. The model runs
// on with the wall clock, and the adapter's statistics files follow it.
#pragma once

#include <string>
#include <string_view>

#include "sim/event_loop.h"
#include "sim/module_state.h"
#include "sim/order_table.h"

namespace sim {

class Simulator;

void RegisterThermalOrders(OrderTable& table, Simulator& simulator);

// Advances the model once a second and rewrites the statistics files.
void StartThermalClock(EventLoop& loop, ModuleState& state);

std::string SetAmbient(ModuleState& state, std::string_view value);
std::string SetSar3dbFallback(ModuleState& state, std::string_view value);
std::string SetBootstrapHost(ModuleState& state, std::string_view value);

}  // namespace sim
