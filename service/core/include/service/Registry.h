// The service's registry operations: plain reads, a write that creates the
// key when needed, the crash-dump folder registration that host logging
// turns on and off, and the flash service's status value. All return the
// registry's status (0 = success) unless stated.
#pragma once

#include "win32/registry.h"

inline constexpr const wchar_t* kLocalDumpsKey = L"SOFTWARE\\Microsoft\\Windows\\Windows Error Reporting\\LocalDumps";
// The service's own key, under which it keeps what it changed in keys that
// are not its own, so that it can undo exactly that, also after a restart.
inline constexpr const wchar_t* kServiceStateKey = L"SYSTEM\\CurrentControlSet\\Services\\PalvenorService\\State";
inline constexpr const wchar_t* kVostrelKey = L"System\\CurrentControlSet\\Services\\WwanNet(Q7Z)\\FwVostrel";

class Registry {
 public:
  Registry() = delete;

  // Reads at most 255 bytes of the value into `buffer`; `type` (1 text,
  // 4 DWORD) is not compared with the stored type.
  static LSTATUS ReadRegistry(HKEY root, const wchar_t* subKey, const wchar_t* valueName, void* buffer, DWORD type);
  static LSTATUS ReadRegistryDword(HKEY root, const wchar_t* subKey, const wchar_t* valueName, DWORD* value);
  // Writes `text` as REG_SZ when given, else `value` as REG_DWORD.
  static LSTATUS WriteRegistry(HKEY root, const wchar_t* subKey, const wchar_t* valueName, DWORD value,
                               const wchar_t* text);
  // Sets the three crash-dump values that differ, recording for each one it
  // writes what it held before (or that it was absent).
  static void RegisterCrashDump();
  // Restores or deletes only the values RegisterCrashDump wrote; every
  // other value and sub-key stays. Returns 1.
  static int DeleteRegistryCrashDump();
  // FlashingStatus, or 255 when it cannot be read.
  static DWORD ReadVostrelRegistry();
  static LSTATUS SetVostrelRegistry(DWORD status);
};

// Whether the crash-dump key's value equals the DWORD (no text given) or the text.
bool LocalDumpValueEquals(const wchar_t* valueName, DWORD expected, const wchar_t* expectedText);
