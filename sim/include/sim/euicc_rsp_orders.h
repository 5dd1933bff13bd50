// The eUICC's remote-provisioning orders (a part of "euicc ..."): its
// configured addresses, its rules authorisation table, package-loading
// faults and pending notifications.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "euicc/euicc.h"

namespace sim {

// Nullopt when the words are no order of this part; else the error (empty
// for success), with `answer` set for orders that show something.
std::optional<std::string> EuiccRspOrder(Euicc& card, const std::vector<std::string>& w, std::string& answer);

}  // namespace sim
