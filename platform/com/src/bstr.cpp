// A BSTR points just behind a 32-bit length (in bytes, as on Windows) and is
// followed by a terminating zero.
#include "com/bstr.h"

#include <cstdlib>
#include <cstring>
#include <cwchar>

// Copies by count, so zeros inside the text survive; a null text gives `length` zeroed characters
// for the caller to fill.
BSTR SysAllocStringLen(const OLECHAR* text, UINT length) {
  // The cap keeps the byte count, terminator included, within the 32-bit length prefix and the
  // size sum from wrapping.
  if (length > (0x7FFFFFF0u / sizeof(OLECHAR))) return nullptr;
  auto* block = static_cast<unsigned char*>(std::malloc(sizeof(std::uint32_t) + (length + 1) * sizeof(OLECHAR)));
  if (!block) return nullptr;
  const std::uint32_t bytes = length * sizeof(OLECHAR);
  std::memcpy(block, &bytes, sizeof bytes);
  auto* chars = reinterpret_cast<OLECHAR*>(block + sizeof(std::uint32_t));
  if (text)
    std::memcpy(chars, text, length * sizeof(OLECHAR));
  else
    std::memset(chars, 0, length * sizeof(OLECHAR));
  chars[length] = 0;
  return chars;
}

// Null stays null, while an empty text still gets a block of its own; SysStringLen gives 0 for
// both.
BSTR SysAllocString(const OLECHAR* text) {
  if (!text) return nullptr;
  return SysAllocStringLen(text, static_cast<UINT>(std::wcslen(text)));
}

void SysFreeString(BSTR text) {
  if (text) std::free(reinterpret_cast<unsigned char*>(text) - sizeof(std::uint32_t));
}

UINT SysStringLen(BSTR text) {
  if (!text) return 0;
  std::uint32_t bytes;
  std::memcpy(&bytes, reinterpret_cast<unsigned char*>(text) - sizeof(std::uint32_t), sizeof bytes);
  return bytes / sizeof(OLECHAR);
}
