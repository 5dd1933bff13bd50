// What the processor identification stand-in builds its leaves from where
// the instruction does not exist or the host's facts replace its answers.
#pragma once

#include <string>
#include <string_view>

namespace win32::cpu {

struct Identity {
  std::string vendor;  // up to 12 bytes of leaf 0
  std::string brand;   // up to 48 bytes of leaves 0x80000002..4
};

// The vendor ("vendor_id") and the model name ("model name") of the first
// processor of a /proc/cpuinfo text; a missing line gives an empty text.
Identity FromProcCpuInfo(std::string_view text);

}  // namespace win32::cpu
