/*
 * Translates COMMTIMEOUTS into limits for one transfer; reads test two special MAXDWORD
 * combinations before the ordinary rule, which shares its arithmetic with writes.
 */
#include "comm_timeouts.h"

#include <algorithm>

namespace serial::detail {

namespace {

// Multiplier 2, constant 100 and size 50 give 200 ms. Both parameters at zero mean no limit,
// whereas size 0 with only a multiplier set gives a limit of 0 ms.
std::optional<std::chrono::milliseconds> Total(DWORD multiplier, DWORD constant, DWORD size) {
  if (multiplier == 0 && constant == 0) return std::nullopt;
  // In 64 bits a large multiplier times a large read cannot wrap; past
  // MAXDWORD ms (49.7 days) the limit stays there.
  const unsigned long long ms = static_cast<unsigned long long>(multiplier) * size + constant;
  return std::chrono::milliseconds(static_cast<long long>(std::min<unsigned long long>(ms, MAXDWORD)));
}

}  // namespace

ReadPlan PlanRead(const COMMTIMEOUTS& t, DWORD size) {
  ReadPlan plan;
  if (t.ReadIntervalTimeout == MAXDWORD && t.ReadTotalTimeoutMultiplier == 0 && t.ReadTotalTimeoutConstant == 0) {
    plan.returnAtOnce = true;
    return plan;
  }
  // Must precede the ordinary rule, which would multiply by MAXDWORD and lose the constant as the
  // limit.
  if (t.ReadIntervalTimeout == MAXDWORD && t.ReadTotalTimeoutMultiplier == MAXDWORD &&
      t.ReadTotalTimeoutConstant > 0 && t.ReadTotalTimeoutConstant < MAXDWORD) {
    plan.returnOnFirstByte = true;
    plan.total = std::chrono::milliseconds(t.ReadTotalTimeoutConstant);
    return plan;
  }
  plan.total = Total(t.ReadTotalTimeoutMultiplier, t.ReadTotalTimeoutConstant, size);
  if (t.ReadIntervalTimeout != 0) plan.interval = std::chrono::milliseconds(t.ReadIntervalTimeout);
  return plan;
}

std::optional<std::chrono::milliseconds> WriteLimit(const COMMTIMEOUTS& t, DWORD size) {
  return Total(t.WriteTotalTimeoutMultiplier, t.WriteTotalTimeoutConstant, size);
}

}  // namespace serial::detail
