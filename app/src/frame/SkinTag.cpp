/*
 * Compares two tags without regard to case, character by character; different lengths never match.
 */
#include "orvessa/SkinTag.h"

#include <cwctype>

bool SameTag(std::wstring_view a, std::wstring_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (std::towlower(static_cast<wint_t>(a[i])) != std::towlower(static_cast<wint_t>(b[i]))) return false;
  return true;
}
