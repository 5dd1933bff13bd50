// The check of a path on the log path before the service or a tool it runs
// writes there: a local program can write the log store, so a symbolic link
// anywhere on the way (the store base, a store folder, a folder or file in
// it) is refused and logged, and nothing is written through it.
#pragma once

#include <initializer_list>
#include <string>

// True when no part of any of `paths` is a symbolic link; otherwise the
// refusal is logged for `caller`.
bool LogPathUsable(const char* caller, std::initializer_list<std::wstring> paths);
