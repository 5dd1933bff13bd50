/*
 * Builds the preset profile lists and converts ICCIDs, profile classes and AID numbers between
 * their forms. Both lists are made through Make, with each profile's AID number equal to its place
 * in the list, which the card's own counter for added profiles builds on.
 */
#include "euicc/euicc_profile.h"

#include <cstdio>

namespace sim {

namespace {

Bytes Text(std::string_view s) { return Bytes(s.begin(), s.end()); }

// Hexadecimal A to E give -1, since an ICCID holds only decimal digits and the filler F.
int Nibble(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c == 'F' || c == 'f') return 0xF;
  return -1;
}

// Nickname, policy rules and icon stay empty, so a preset profile may be disabled and deleted.
EuiccProfile Make(const char* iccid, int n, int state, int profileClass, const char* name, const char* spn) {
  EuiccProfile p;
  p.iccid = iccid;
  p.isdpAid = IsdpAidFor(n);
  p.state = state;
  p.profileClass = profileClass;
  p.name = Text(name);
  p.spn = Text(spn);
  return p;
}

}  // namespace

// Byte 0 of a BIT STRING counts the unused bits, so the rules start in byte 1 from the top bit:
// rule 1 is 0x40, rule 2 is 0x20. The bytes 05 60 forbid both; fewer than two bytes forbid
// nothing.
bool EuiccProfile::DisableForbidden() const { return policyRules.size() >= 2 && (policyRules[1] & 0x40) != 0; }
bool EuiccProfile::DeleteForbidden() const { return policyRules.size() >= 2 && (policyRules[1] & 0x20) != 0; }

bool IccidToBcd(std::string_view text, Bytes& out) {
  if (text.size() != 20) return false;
  Bytes bcd;
  for (std::size_t i = 0; i < 20; i += 2) {
    const int hi = Nibble(text[i]);
    const int lo = Nibble(text[i + 1]);
    if (hi < 0 || lo < 0) return false;
    // The first character goes into the low nibble, so "89" becomes 0x98.
    bcd.push_back(static_cast<std::uint8_t>((lo << 4) | hi));
  }
  out = std::move(bcd);
  return true;
}

// Undoes the swap, 0x98 giving "89", without checking length or digits.
std::string IccidFromBcd(std::span<const std::uint8_t> bcd) {
  static const char kDigits[] = "0123456789ABCDEF";
  std::string text;
  for (std::uint8_t b : bcd) {
    text.push_back(kDigits[b & 0x0F]);
    text.push_back(kDigits[b >> 4]);
  }
  return text;
}

Bytes IsdpAidFor(int n) {
  Bytes aid = {0xA0, 0x00, 0x00, 0x05, 0x59, 0x10, 0x10, 0xFF, 0xFF, 0xFF, 0xFF, 0x89, 0x00, 0x00};
  // Only this byte varies: n = 3 gives 0x13. It wraps after 0xFF, so 256 consecutive numbers have
  // distinct AIDs.
  aid.push_back(static_cast<std::uint8_t>(0x10 + n));
  aid.push_back(0x00);
  return aid;
}

std::vector<EuiccProfile> DefaultProfiles() {
  return {
      Make("89860012345678901234", 0, kProfileEnabled, kProfileClassOperational, "Simnet", "Simnet"),
      Make("89860099000000000019", 1, kProfileDisabled, kProfileClassProvisioning, "Bootstrap", "Simnet"),
      Make("8949000000000000001F", 2, kProfileDisabled, kProfileClassTest, "Test Profile", "Test Operator"),
  };
}

std::vector<EuiccProfile> TenProfiles() {
  std::vector<EuiccProfile> list;
  static const int kClasses[10] = {2, 1, 0, 2, 1, 0, 2, 2, 1, 0};
  for (int i = 0; i < 10; ++i) {
    char iccid[21];
    // 6 + 12 + 2 digits make the 20 characters IccidToBcd demands, plus the terminator; i = 3
    // gives 89860000000000100303.
    std::snprintf(iccid, sizeof iccid, "898600%012d%02d", 1000 + i, i);
    char name[24];
    std::snprintf(name, sizeof name, "Profile %d", i + 1);
    list.push_back(Make(iccid, i, i == 0 ? kProfileEnabled : kProfileDisabled, kClasses[i], name, "Simnet"));
  }
  return list;
}

int ParseProfileClass(std::string_view word) {
  if (word == "test" || word == "0") return kProfileClassTest;
  if (word == "provisioning" || word == "1") return kProfileClassProvisioning;
  if (word == "operational" || word == "2") return kProfileClassOperational;
  return -1;
}

std::string ProfileClassName(int profileClass) {
  switch (profileClass) {
    case kProfileClassTest: return "test";
    case kProfileClassProvisioning: return "provisioning";
    case kProfileClassOperational: return "operational";
    // A value outside the three classes shows as its number, which ParseProfileClass does not take
    // back.
    default: return std::to_string(profileClass);
  }
}

}  // namespace sim
