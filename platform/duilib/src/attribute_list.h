// Splitting of attribute lists (name="value" name2='value2' ...).
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "win32/types.h"

namespace DuiLib::detail {

std::vector<std::pair<std::wstring, std::wstring>> SplitAttributeList(LPCTSTR list);

}  // namespace DuiLib::detail
