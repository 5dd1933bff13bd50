// Skin tags and control class names are compared without regard to case.
#pragma once

#include <string_view>

bool SameTag(std::wstring_view a, std::wstring_view b);
