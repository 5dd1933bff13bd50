// File-name patterns as the Windows folder search reads them.
#pragma once

#include <string_view>

namespace win32::detail {

// Whether `name` matches `pattern`, ignoring letter case. '*' matches any run
// of characters; '?' matches one character, or none at the end of the name or
// before a dot; a dot followed by a wildcard (or ending the pattern) matches a
// dot or the end of the name, so "*.*" and "name.*" also match names without
// an extension.
bool MatchesFilePattern(std::wstring_view pattern, std::wstring_view name);

}  // namespace win32::detail
