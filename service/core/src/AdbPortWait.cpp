#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>

#include "DeviceRowSignal.h"
#include "service/DeviceMonitor.h"

namespace {

constexpr int kAdbRow = 5;
constexpr DWORD kCheckStepMs = 10;

// Never destroyed: a waiter may outlive the exit's static destructors.
std::mutex& g_rowWaitLock = *new std::mutex;
std::condition_variable& g_rowChanged = *new std::condition_variable;

}  // namespace

void SignalDeviceRowChange() {
  // Taking the lock orders the change before a waiter's check.
  { std::lock_guard<std::mutex> lock(g_rowWaitLock); }
  g_rowChanged.notify_all();
}

bool WaitForAdbPort(DWORD timeoutMs) {
  // As many 10 ms checks as the time-out holds (one at least), but woken by
  // the arrival instead of checking.
  const DWORD checks = std::max(timeoutMs, kCheckStepMs) / kCheckStepMs;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(checks * kCheckStepMs);
  std::unique_lock<std::mutex> lock(g_rowWaitLock);
  return g_rowChanged.wait_until(lock, deadline, [] { return g_monitoredDevices[kAdbRow].DeviceState == 1; });
}
