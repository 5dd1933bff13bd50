// Fontconfig keeps its configuration and font caches for the life of the
// process (pango asks for them on first use, from a thread of its own, and
// fontconfig guards them with atomics the race detector does not see). They
// are not leaks or races of the kit.
#pragma once

extern "C" const char* __lsan_default_suppressions() {
  return "leak:libfontconfig\nleak:FcInit\nleak:FcConfig\nleak:libpango\nleak:libharfbuzz\n";
}

extern "C" const char* __tsan_default_suppressions() { return "race:libfontconfig\n"; }
