// One profile of the simulated eUICC and the preset profile lists.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "euicc/der.h"

namespace sim {

enum ProfileClassValue : int { kProfileClassTest = 0, kProfileClassProvisioning = 1, kProfileClassOperational = 2 };
enum ProfileStateValue : int { kProfileDisabled = 0, kProfileEnabled = 1 };

struct EuiccProfile {
  std::string iccid;  // 20 characters as printed: decimal digits, F as filler
  Bytes isdpAid;      // 16 bytes
  int state = kProfileDisabled;  // 0 or 1; a test may give another byte value
  int profileClass = kProfileClassOperational;
  Bytes name;       // profile name (92), bytes as stored
  Bytes spn;        // service-provider name (91)
  Bytes nickname;   // nickname (90), none when empty
  Bytes policyRules;  // the BIT STRING of the policy rules (99), none when empty
  Bytes icon;         // icon (94) with its type (93), none when empty

  // Policy rule 1 forbids disabling, rule 2 deleting.
  bool DisableForbidden() const;
  bool DeleteForbidden() const;
};

// The card's ICCID bytes: BCD with the nibbles of each byte swapped, F as
// filler ("8949...1F" gives 98 94 ... F1). False unless the text is 20
// characters of decimal digits and F.
bool IccidToBcd(std::string_view text, Bytes& out);
std::string IccidFromBcd(std::span<const std::uint8_t> bcd);

// The ISD-P AID of the n-th profile made by the card.
Bytes IsdpAidFor(int n);

// The default card: an operational profile enabled ("Simnet"), a disabled
// provisioning profile and a disabled test profile.
std::vector<EuiccProfile> DefaultProfiles();
// Ten profiles of all three classes in both states, one of them enabled.
std::vector<EuiccProfile> TenProfiles();

// "test", "provisioning", "operational" or 0 to 2; -1 for anything else.
int ParseProfileClass(std::string_view word);
std::string ProfileClassName(int profileClass);

}  // namespace sim
