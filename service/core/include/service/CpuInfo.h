// The processor's identification as the identification instruction gives it.
#pragma once

#include <string>

class CpuInfo {
 public:
  // Runs every standard and every extended leaf the processor reports and
  // keeps the vendor and brand texts.
  CpuInfo();

  const std::string& vendor() const { return vendor_; }
  const std::string& brand() const { return brand_; }

 private:
  std::string vendor_;  // the 12 bytes of leaf 0 (EBX, EDX, ECX), up to a NUL
  std::string brand_;   // the 48 bytes of leaves 0x80000002..4 up to the first NUL;
                        // empty when the processor reports fewer extended leaves
};

// Built during static initialisation, before the program's entry point; the
// host's facts it reads then come from the environment the process started
// with (see win32/host_facts.h).
extern const CpuInfo g_cpuInfo;
