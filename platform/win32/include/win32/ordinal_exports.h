// The ordinal table of a library that the loader binds by number: a library
// built in this project lists its entries with their numbers under the one
// exported name kOrdinalTableSymbol, and GetProcAddress with an ordinal looks
// the number up there.
#pragma once

#include <cstddef>

#include "win32/library.h"

namespace win32 {

struct OrdinalExport {
  WORD ordinal;
  FARPROC entry;
};

struct OrdinalTable {
  const OrdinalExport* entries;
  std::size_t count;
};

inline constexpr const char* kOrdinalTableSymbol = "orvessa_ordinal_table";

// Casts any function to the table's entry type; the caller of
// GetProcAddress casts it back to the entry's own type.
template <class Fn>
FARPROC AsEntry(Fn* fn) {
  return reinterpret_cast<FARPROC>(reinterpret_cast<void (*)()>(fn));
}

}  // namespace win32
