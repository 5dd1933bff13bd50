// Narrow and wide texts converted through the user's default locale, the
// one the environment names (LC_ALL, LC_CTYPE, then LANG); "C", "POSIX" or
// none mean UTF-8, the narrow text of this build. The locale is the calling
// thread's own for the conversion: the process-wide locale is never
// changed, so other threads' locale-dependent code is not disturbed.
#pragma once

#include <string>
#include <string_view>

// A byte that is no character of the locale becomes U+FFFD.
std::wstring NarrowToWide(std::string_view text);
// A character the locale cannot write becomes "?".
std::string WideToNarrow(std::wstring_view text);
