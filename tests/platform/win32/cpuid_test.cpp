// The processor identification stand-in: the instruction's own answers on
// this machine, the leaves made from a /proc/cpuinfo text, and the host's
// facts playing another vendor, brand or an old processor.
#include <gtest/gtest.h>
#include <intrin.h>

#include <cstring>
#include <fstream>
#include <string>

#include "support/host_root.h"
#include "win32/cpu_identity.h"

namespace {

std::string Registers(const int* regs, std::initializer_list<int> order) {
  std::string s;
  for (int r : order) s.append(reinterpret_cast<const char*>(&regs[r]), 4);
  return s;
}

std::string Vendor() {
  int regs[4] = {};
  __cpuid(regs, 0);
  return Registers(regs, {1, 3, 2});
}

std::string Brand() {
  std::string s;
  for (int leaf = 0x80000002; leaf <= static_cast<int>(0x80000004); ++leaf) {
    int regs[4] = {};
    __cpuid(regs, leaf);
    s += Registers(regs, {0, 1, 2, 3});
  }
  return s;
}

unsigned HighestExtended() {
  int regs[4] = {};
  __cpuid(regs, static_cast<int>(0x80000000));
  return static_cast<unsigned>(regs[0]);
}

class Cpuid : public ::testing::Test {
 protected:
  void Facts(const std::string& text) { std::ofstream(root_.path() / "facts.ini") << "[Cpu]\n" << text; }
  testing_support::ScopedHostRoot root_;
};

TEST_F(Cpuid, WithoutFactsTheProcessorAnswers) {
  std::ifstream in("/proc/cpuinfo");
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const win32::cpu::Identity id = win32::cpu::FromProcCpuInfo(text);
#if defined(__x86_64__) || defined(__i386__)
  // The kernel reads the same instruction.
  EXPECT_EQ(Vendor(), id.vendor);
  EXPECT_GE(HighestExtended(), 0x80000004u);
#else
  EXPECT_EQ(Vendor().substr(0, id.vendor.size()), id.vendor);
  EXPECT_EQ(HighestExtended(), 0x80000004u);
#endif
  EXPECT_FALSE(Brand().empty());
}

TEST_F(Cpuid, FactsPlayAnotherProcessor) {
  Facts("Vendor=GenuineIntel\nBrand=\"  Intel(R) Core(TM) i7-8565U CPU @ 1.80GHz\"\n");
  EXPECT_EQ(Vendor(), "GenuineIntel");
  const std::string brand = Brand();
  ASSERT_EQ(brand.size(), 48u);
  EXPECT_EQ(brand.substr(0, brand.find('\0')), "  Intel(R) Core(TM) i7-8565U CPU @ 1.80GHz");
  EXPECT_GE(HighestExtended(), 0x80000004u);

  // A vendor too long is cut to its 12 bytes, a short one padded with NULs;
  // a brand of more than 48 bytes keeps its first 48.
  Facts("Vendor=AuthenticAMDextra\nBrand=" + std::string(60, 'x') + "\n");
  EXPECT_EQ(Vendor(), "AuthenticAMD");
  EXPECT_EQ(Brand(), std::string(48, 'x'));
  Facts("Vendor=Short\n");
  EXPECT_EQ(Vendor(), std::string("Short\0\0\0\0\0\0\0", 12));

  // An old processor: no brand leaves. Leaves beyond the highest read zero.
  Facts("HighestExtendedLeaf=0x80000001\nBrand=ignored\n");
  EXPECT_EQ(HighestExtended(), 0x80000001u);
  EXPECT_EQ(Brand(), std::string(48, '\0'));
}

TEST(CpuInfoText, VendorAndModelNameOfTheFirstProcessor) {
  struct Case {
    const char* text;
    const char* vendor;
    const char* brand;
  };
  const Case cases[] = {
      {"processor\t: 0\nvendor_id\t: GenuineIntel\nmodel name\t: Intel(R) Xeon(R) CPU @ 2.20GHz\n\n"
       "processor\t: 1\nvendor_id\t: Other\nmodel name\t: Second\n",
       "GenuineIntel", "Intel(R) Xeon(R) CPU @ 2.20GHz"},
      // A machine without a vendor line; the model name in other letter case.
      {"processor\t: 0\nBogoMIPS\t: 50.00\nModel name\t: Cortex-A72\r\n", "", "Cortex-A72"},
      {"", "", ""},
      // A model name longer than the brand leaves hold keeps its first 48 bytes.
      {"model name\t: 0123456789012345678901234567890123456789012345678901234567\n", "",
       "012345678901234567890123456789012345678901234567"},
  };
  for (const auto& c : cases) {
    const win32::cpu::Identity id = win32::cpu::FromProcCpuInfo(c.text);
    EXPECT_EQ(id.vendor, c.vendor) << c.text;
    EXPECT_EQ(id.brand, c.brand) << c.text;
  }
}

}  // namespace
