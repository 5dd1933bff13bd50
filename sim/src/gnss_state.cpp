#include "sim/gnss_state.h"

namespace sim {

void GnssState::PowerOn(Clock::time_point now) {
  const int base = ttffMs[static_cast<std::size_t>(nextStart)];
  // Up to 5 % either way, so that repeated runs differ a little but the
  // modes keep their order.
  std::uniform_int_distribution<int> jitter(-base / 20, base / 20);
  fixAt = now + std::chrono::milliseconds(base + jitter(random));
  nextStart = kHot;
}

double GnssState::SecondsFixed(Clock::time_point now) const {
  if (now < fixAt) return 0;
  return std::chrono::duration<double>(now - fixAt).count();
}

}  // namespace sim
