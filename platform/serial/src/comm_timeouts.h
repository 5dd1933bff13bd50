// What COMMTIMEOUTS mean for one ReadFile or WriteFile of a given size.
#pragma once

#include <chrono>
#include <optional>

#include "win32/comm.h"

namespace serial::detail {

struct ReadPlan {
  // Take what is waiting and return, even if that is nothing.
  bool returnAtOnce = false;
  // Return as soon as anything is there (waiting up to `total` for it).
  bool returnOnFirstByte = false;
  // The whole read's limit; none: no limit.
  std::optional<std::chrono::milliseconds> total;
  // The longest gap after a received byte; none: no limit.
  std::optional<std::chrono::milliseconds> interval;
};

ReadPlan PlanRead(const COMMTIMEOUTS& t, DWORD size);

// The whole write's limit; none: no limit.
std::optional<std::chrono::milliseconds> WriteLimit(const COMMTIMEOUTS& t, DWORD size);

}  // namespace serial::detail
