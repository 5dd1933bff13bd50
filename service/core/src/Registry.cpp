/*
 * Reads and writes registry values for the crash-dump settings and a flashing status. Registering
 * crash dumps saves a differing value's earlier type and data under the service's own key before
 * overwriting it, and deletion plays those records back. The record therefore has to be made
 * before the write. The read and write helpers open the key, act, close it and return the
 * registry's status code.
 */
#include "service/Registry.h"

#include <cstring>
#include <cwchar>
#include <vector>

#include "service/ServiceLog.h"
#include "win32/errors.h"

namespace {

constexpr DWORD kMaxValueBytes = 255;
constexpr const wchar_t* kDumpFolder = L"C:\\CrashDump";
constexpr DWORD kMaxRecordBytes = 4 + 1024;

// The record of one crash-dump value under the service's key: REG_BINARY,
// the value's type (4 bytes) and data as they were, or empty when it was
// absent.
std::wstring RecordName(const wchar_t* valueName) { return std::wstring(L"LocalDumps_") + valueName; }

void RecordBefore(const wchar_t* valueName) {
  std::vector<BYTE> record;
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kLocalDumpsKey, 0, KEY_READ, &key) == ERROR_SUCCESS) {
    DWORD type = 0, size = kMaxRecordBytes - 4;
    std::vector<BYTE> data(size);
    if (RegQueryValueExW(key, valueName, nullptr, &type, data.data(), &size) == ERROR_SUCCESS) {
      // A DWORD value of 5 becomes 8 bytes: type 4 in the first four, then 5 in the next four. An
      // absent value leaves the record empty.
      record.resize(4 + size);
      std::memcpy(record.data(), &type, 4);
      std::memcpy(record.data() + 4, data.data(), size);
    }
    RegCloseKey(key);
  }
  HKEY state = nullptr;
  if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, kServiceStateKey, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS,
                      nullptr, &state, nullptr) != ERROR_SUCCESS)
    return;
  // A record already there is the older truth: the value was ours since.
  DWORD size = 0;
  // Asks only for the size, as a test of existence; an empty record counts as present too.
  // Overwriting it on a later run would save our own setting as the earlier one.
  if (RegQueryValueExW(state, RecordName(valueName).c_str(), nullptr, nullptr, nullptr, &size) != ERROR_SUCCESS)
    RegSetValueExW(state, RecordName(valueName).c_str(), 0, REG_BINARY, record.data(),
                   static_cast<DWORD>(record.size()));
  RegCloseKey(state);
}

// Puts the value back as its record says and forgets the record.
void UndoValue(const wchar_t* valueName) {
  HKEY state = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kServiceStateKey, 0, KEY_ALL_ACCESS, &state) != ERROR_SUCCESS) return;
  std::vector<BYTE> record(kMaxRecordBytes);
  DWORD size = kMaxRecordBytes, type = 0;
  const std::wstring name = RecordName(valueName);
  // Without a record there is nothing to undo, so the crash-dump value is left alone.
  if (RegQueryValueExW(state, name.c_str(), nullptr, &type, record.data(), &size) == ERROR_SUCCESS) {
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kLocalDumpsKey, 0, KEY_ALL_ACCESS, &key) == ERROR_SUCCESS) {
      // Four bytes or more mean the value existed, even with no data of its own (size 4 restores
      // zero bytes). An empty record means it was absent, so undoing deletes it.
      if (size >= 4) {
        DWORD before = 0;
        std::memcpy(&before, record.data(), 4);
        RegSetValueExW(key, valueName, 0, before, record.data() + 4, size - 4);
      } else {
        RegDeleteValueW(key, valueName);
      }
      RegCloseKey(key);
    }
    // Were the record to stay, the next registration would keep it instead of saving the value
    // found then.
    RegDeleteValueW(state, name.c_str());
  }
  RegCloseKey(state);
}

}  // namespace

// The query offers 255 bytes whatever the caller passes as the last argument, so `buffer` must
// have room for that many. The key is opened with full access, so even a read needs write rights.
LSTATUS Registry::ReadRegistry(HKEY root, const wchar_t* subKey, const wchar_t* valueName, void* buffer, DWORD) {
  HKEY key = nullptr;
  LSTATUS s = RegOpenKeyExW(root, subKey, 0, KEY_ALL_ACCESS, &key);
  if (s != ERROR_SUCCESS) {
    VyxLog("%s: RegOpenKeyEx FAILED: 0x%x\n", "Registry::ReadRegistry", static_cast<unsigned>(s));
    return s;
  }
  DWORD size = kMaxValueBytes;
  s = RegQueryValueExW(key, valueName, nullptr, nullptr, static_cast<BYTE*>(buffer), &size);
  if (s != ERROR_SUCCESS) VyxLog("%s: RegQueryValueEx FAILED: 0x%x\n", "Registry::ReadRegistry", static_cast<unsigned>(s));
  RegCloseKey(key);
  return s;
}

LSTATUS Registry::ReadRegistryDword(HKEY root, const wchar_t* subKey, const wchar_t* valueName, DWORD* value) {
  HKEY key = nullptr;
  LSTATUS s = RegOpenKeyExW(root, subKey, 0, KEY_ALL_ACCESS, &key);
  if (s != ERROR_SUCCESS) {
    VyxLog("%s: RegOpenKeyEx FAILED: 0x%x\n", "Registry::ReadRegistryDword", static_cast<unsigned>(s));
    return s;
  }
  // Offering four bytes makes a longer value fail instead of running past `value`.
  DWORD size = sizeof(DWORD);
  s = RegQueryValueExW(key, valueName, nullptr, nullptr, reinterpret_cast<BYTE*>(value), &size);
  if (s != ERROR_SUCCESS)
    VyxLog("%s: RegQueryValueEx FAILED: 0x%x\n", "Registry::ReadRegistryDword", static_cast<unsigned>(s));
  RegCloseKey(key);
  return s;
}

// `text` selects the type: when it is given, a REG_SZ is written and `value` is ignored; when it
// is null, `value` is written as a REG_DWORD.
LSTATUS Registry::WriteRegistry(HKEY root, const wchar_t* subKey, const wchar_t* valueName, DWORD value,
                                const wchar_t* text) {
  constexpr const char* kFunction = "Registry::WriteRegistry";
  HKEY key = nullptr;
  LSTATUS s = RegOpenKeyExW(root, subKey, 0, KEY_ALL_ACCESS, &key);
  if (s != ERROR_SUCCESS) {
    VyxLog("%s: RegQueryValueEx FAILED: 0x%x,  try to create it\n", kFunction, static_cast<unsigned>(s));
    HKEY created = nullptr;
    // The handle from creation is closed at once and the key opened again, so both paths go on
    // with `key`. A failed creation shows up as a failure of that second open.
    if (RegCreateKeyExW(root, subKey, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr, &created,
                        nullptr) == ERROR_SUCCESS)
      RegCloseKey(created);
    s = RegOpenKeyExW(root, subKey, 0, KEY_ALL_ACCESS, &key);
    if (s != ERROR_SUCCESS) {
      VyxLog("%s --: Could not find or create crashdump registry key\n", kFunction);
      return s;
    }
  }
  if (text) {
    // The byte count includes the terminator: `abc` is 8 bytes with a 2-byte wchar_t.
    s = RegSetValueExW(key, valueName, 0, REG_SZ, reinterpret_cast<const BYTE*>(text),
                       static_cast<DWORD>((std::wcslen(text) + 1) * sizeof(wchar_t)));
    if (s == ERROR_SUCCESS)
      VyxLog("%s: set registry(REG_SZ) value %ls\n", kFunction, text);
    else
      VyxLog("%s: RegSetValueEx FAILED: 0x%x, %ls\n", kFunction, static_cast<unsigned>(s), text);
  } else {
    s = RegSetValueExW(key, valueName, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
    if (s == ERROR_SUCCESS)
      VyxLog("%s: set registry(REG_DWORD) value %d\n", kFunction, static_cast<int>(value));
    else
      VyxLog("%s: RegSetValueEx FAILED: 0x%x, %d\n", kFunction, static_cast<unsigned>(s), static_cast<int>(value));
  }
  RegCloseKey(key);
  return s;
}

// A value that cannot be read counts as different, which makes RegisterCrashDump write it.
bool LocalDumpValueEquals(const wchar_t* valueName, DWORD expected, const wchar_t* expectedText) {
  if (expectedText) {
    // The array takes 256 bytes, enough for the 255 that ReadRegistry offers. Its last element is
    // set to zero after the read so that the comparison ends even when the stored text has no
    // terminator.
    wchar_t text[kMaxValueBytes / sizeof(wchar_t) + 1] = {};
    if (Registry::ReadRegistry(HKEY_LOCAL_MACHINE, kLocalDumpsKey, valueName, text, REG_SZ) != ERROR_SUCCESS)
      return false;
    text[kMaxValueBytes / sizeof(wchar_t)] = 0;
    return std::wcscmp(text, expectedText) == 0;
  }
  DWORD value = 0;
  return Registry::ReadRegistryDword(HKEY_LOCAL_MACHINE, kLocalDumpsKey, valueName, &value) == ERROR_SUCCESS &&
         value == expected;
}

// A value that already matches is neither recorded nor written, so a setting that was equal from
// the start survives DeleteRegistryCrashDump. On a repeated run, a value changed in the meantime
// is written again while its first record is kept.
void Registry::RegisterCrashDump() {
  VyxLog("%s: ++\n", "Registry::RegisterCrashDump");
  if (!LocalDumpValueEquals(L"DumpType", 2, nullptr)) {
    RecordBefore(L"DumpType");
    WriteRegistry(HKEY_LOCAL_MACHINE, kLocalDumpsKey, L"DumpType", 2, nullptr);
  }
  if (!LocalDumpValueEquals(L"DumpCount", 10, nullptr)) {
    RecordBefore(L"DumpCount");
    WriteRegistry(HKEY_LOCAL_MACHINE, kLocalDumpsKey, L"DumpCount", 10, nullptr);
  }
  if (!LocalDumpValueEquals(L"DumpFolder", 0, kDumpFolder)) {
    RecordBefore(L"DumpFolder");
    WriteRegistry(HKEY_LOCAL_MACHINE, kLocalDumpsKey, L"DumpFolder", 0, kDumpFolder);
  }
  VyxLog("%s: --\n", "Registry::RegisterCrashDump");
}

int Registry::DeleteRegistryCrashDump() {
  VyxLog("%s: ++\n", "Registry::DeleteRegistryCrashDump");
  // Each value has its own record, so one that was never changed does not stop the others from
  // being restored.
  for (const wchar_t* value : {L"DumpType", L"DumpCount", L"DumpFolder"}) UndoValue(value);
  VyxLog("Delete Registry %ls: --\n", kLocalDumpsKey);
  VyxLog("%s: --\n", "Registry::DeleteRegistryCrashDump");
  return 1;
}

// 255 reports a failed read, so callers cannot tell it from a stored 255.
DWORD Registry::ReadVostrelRegistry() {
  DWORD status = 0;
  if (ReadRegistryDword(HKEY_LOCAL_MACHINE, kVostrelKey, L"FlashingStatus", &status) != ERROR_SUCCESS) {
    VyxLog("%s: ERROR: ReadRegistryDword FAILED\n", "Registry::ReadVostrelRegistry");
    return 255;
  }
  return status;
}

// WriteRegistry creates the key when it cannot be opened, so the status can be set before the key
// exists.
LSTATUS Registry::SetVostrelRegistry(DWORD status) {
  VyxLog("%s: set: %d\n", "Registry::SetVostrelRegistry", static_cast<int>(status));
  return WriteRegistry(HKEY_LOCAL_MACHINE, kVostrelKey, L"FlashingStatus", status, nullptr);
}
