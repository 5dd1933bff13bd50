/*
 * Chooses between the carried text and a rebuilt line, copying the variable under the environment
 * lock because a later setenv may invalidate getenv's pointer.
 */
#include "command_line_carrier.h"

#include "environment_lock.h"
#include "win32/cmdline.h"
#include "win32/text.h"

namespace win32::detail {

std::wstring CommandLineFor(const std::vector<std::wstring>& args) {
  std::wstring carried;
  {
    std::lock_guard<std::mutex> lock(EnvironmentLock());
    if (const char* value = std::getenv(kCommandLineVariable)) carried = win32::Utf8ToWide(value);
  }
  if (!carried.empty() && win32::SplitCommandLine(carried) == args) return carried;
  return win32::BuildCommandLine(args);
}

}  // namespace win32::detail
