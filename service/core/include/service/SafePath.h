// The one check for a config.ini value that the service uses in a path or a
// command line: config.ini can be written by any local program, so such a
// value must name a folder on a drive and nothing more.
#pragma once

#include <cstddef>
#include <string>

// True when `path` is an absolute drive path ("C:\..."), holds no "..", no
// quote, none of % ^ & | < > and no control character, leaves room for a
// backslash and a name of `longestName` characters within 259, and no part of
// it that exists is a symbolic link. `why` receives the reason otherwise.
bool IsSafeConfigPath(const std::wstring& path, std::size_t longestName, std::string* why = nullptr);
