/*
 * Answers the power capabilities query from configured host facts, falling back to the kernel's
 * sleep setting.
 */
#include "win32/power_information.h"

#include <cstring>
#include <string>

#include "atomic_file.h"
#include "win32/host_facts.h"

namespace win32::power {

// The kernel puts the selected mode in brackets: "[s2idle] deep" matches, "s2idle [deep]" does
// not.
bool SelectsSuspendToIdle(std::string_view memSleep) { return memSleep.find("[s2idle]") != std::string_view::npos; }

namespace {

constexpr const char* kMemSleep = "/sys/power/mem_sleep";

bool HostHasModernStandby() {
  // The default of -1 tells an unset fact from an explicit 0, which must not reach the fallback.
  const long long fact = host::FactNumber("Power", "AoAc", -1);
  if (fact >= 0) return fact != 0;
  const auto text = win32::detail::ReadWholeFile(kMemSleep);
  return text && SelectsSuspendToIdle(*text);
}

}  // namespace

}  // namespace win32::power

NTSTATUS CallNtPowerInformation(POWER_INFORMATION_LEVEL level, PVOID, ULONG, PVOID outputBuffer,
                                ULONG outputBufferLength) {
  if (level != SystemPowerCapabilities) return STATUS_INVALID_PARAMETER;
  const long long status = win32::host::FactNumber("Power", "QueryStatus", 0);
  // Narrowing through 32 bits lets 3221225473 become the negative status 0xC0000001.
  if (status != 0) return static_cast<NTSTATUS>(static_cast<std::uint32_t>(status));
  if (!outputBuffer) return STATUS_INVALID_PARAMETER;
  if (outputBufferLength < sizeof(SYSTEM_POWER_CAPABILITIES)) return STATUS_BUFFER_TOO_SMALL;
  SYSTEM_POWER_CAPABILITIES caps;
  // Every capability other than AoAc is reported as zero.
  std::memset(&caps, 0, sizeof caps);
  caps.AoAc = win32::power::HostHasModernStandby() ? 1 : 0;
  std::memcpy(outputBuffer, &caps, sizeof caps);
  return STATUS_SUCCESS;
}
