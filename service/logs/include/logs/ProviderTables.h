// The trace providers that the sessions enable: each row is the text that
// follows "-p " in a logman update command.
#pragma once

#include <cstddef>

inline constexpr std::size_t kProviderRowCount = 117;
extern const wchar_t* const kProviderRows[kProviderRowCount];

struct ProviderTable {
  const wchar_t* const* rows;
  std::size_t count;
  const wchar_t* const* begin() const { return rows; }
  const wchar_t* const* end() const { return rows + count; }
};

extern const ProviderTable UsbVerboseProviders;
extern const ProviderTable NetAdapterProviders;
extern const ProviderTable UsbNormalProviders;
extern const ProviderTable NetWwanProviders;
extern const ProviderTable AcpiProviders;
