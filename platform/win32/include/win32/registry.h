// The registry: a persistent tree of keys and values under the host root, one
// store file per root (<host root>/Registry/*.json), shared by every process
// that uses the same host root.
//
// - Key names ignore ASCII letter case and keep the case they were created
//   with; "\" separates the keys of a path (empty parts are skipped). Value
//   names ignore case too; the name "" (or a null name) is the key's default
//   value.
// - Subkeys enumerate in name order (case ignored), values in the order they
//   were created; replacing a value keeps its place.
// - Roots: HKEY_LOCAL_MACHINE, HKEY_CURRENT_USER and HKEY_USERS have their own
//   stores; HKEY_CLASSES_ROOT is HKEY_LOCAL_MACHINE\SOFTWARE\Classes and
//   HKEY_CURRENT_CONFIG is HKEY_LOCAL_MACHINE\SYSTEM\CurrentControlSet\Hardware
//   Profiles\Current. HKEY_PERFORMANCE_DATA holds nothing of its own (queries
//   give ERROR_FILE_NOT_FOUND) unless a virtual key is registered at its top.
// - Every change is a read-modify-write under a cross-process lock that
//   replaces the store file atomically; each call sees the changes other
//   processes made before it (the store is re-read when its file changed).
// - Access masks and options are accepted and not checked; volatile keys are
//   kept like others.
// - Data sizes are in bytes of the caller's character type: for REG_SZ and
//   REG_EXPAND_SZ the characters and the terminating zero, for REG_MULTI_SZ
//   every string with its zero and one more zero. A wide caller's size is
//   therefore a multiple of sizeof(wchar_t) (4 here, where Windows has 2); the
//   same value read by a narrow caller is its UTF-8 bytes. Writing a string
//   value takes the characters up to the first zero within the given size.
//   Other types are raw bytes, the same for both forms. Name lengths
//   (lpcchName and the like) count characters of the caller's type.
// - Results are Win32 error codes: ERROR_FILE_NOT_FOUND for a missing key or
//   value, ERROR_MORE_DATA (with the size needed) for a short buffer,
//   ERROR_NO_MORE_ITEMS past the end of an enumeration, ERROR_INVALID_HANDLE
//   for a closed or unknown handle, ERROR_KEY_DELETED for a handle whose key
//   was deleted, ERROR_ACCESS_DENIED for a write to a virtual key or a delete
//   of a key that has subkeys, ERROR_CANTWRITE when the store cannot be
//   saved and ERROR_CANTREAD for a change to a store file that exists but
//   cannot be read (it is never overwritten). A store file that does not
//   parse reads as empty and is kept beside as "<file>.corrupt" at the next
//   change. A store file with a key name longer than 255 characters or keys
//   nested deeper than 512 levels (the most Windows allows) is refused with a
//   line on standard error: it reads as empty, changes give ERROR_CANTREAD
//   and the file is left as it is. Creating a key beyond either limit gives
//   ERROR_INVALID_PARAMETER.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "win32/types.h"

using LSTATUS = LONG;
using REGSAM = DWORD;
using PFILETIME = FILETIME*;

#define HKEY_CLASSES_ROOT (reinterpret_cast<HKEY>(static_cast<ULONG_PTR>(static_cast<LONG>(0x80000000))))
#define HKEY_CURRENT_USER (reinterpret_cast<HKEY>(static_cast<ULONG_PTR>(static_cast<LONG>(0x80000001))))
#define HKEY_LOCAL_MACHINE (reinterpret_cast<HKEY>(static_cast<ULONG_PTR>(static_cast<LONG>(0x80000002))))
#define HKEY_USERS (reinterpret_cast<HKEY>(static_cast<ULONG_PTR>(static_cast<LONG>(0x80000003))))
#define HKEY_PERFORMANCE_DATA (reinterpret_cast<HKEY>(static_cast<ULONG_PTR>(static_cast<LONG>(0x80000004))))
#define HKEY_CURRENT_CONFIG (reinterpret_cast<HKEY>(static_cast<ULONG_PTR>(static_cast<LONG>(0x80000005))))

constexpr DWORD REG_NONE = 0;
constexpr DWORD REG_SZ = 1;
constexpr DWORD REG_EXPAND_SZ = 2;
constexpr DWORD REG_BINARY = 3;
constexpr DWORD REG_DWORD = 4;
constexpr DWORD REG_DWORD_LITTLE_ENDIAN = 4;
constexpr DWORD REG_DWORD_BIG_ENDIAN = 5;
constexpr DWORD REG_LINK = 6;
constexpr DWORD REG_MULTI_SZ = 7;
constexpr DWORD REG_RESOURCE_LIST = 8;
constexpr DWORD REG_QWORD = 11;
constexpr DWORD REG_QWORD_LITTLE_ENDIAN = 11;

constexpr REGSAM KEY_QUERY_VALUE = 0x0001;
constexpr REGSAM KEY_SET_VALUE = 0x0002;
constexpr REGSAM KEY_CREATE_SUB_KEY = 0x0004;
constexpr REGSAM KEY_ENUMERATE_SUB_KEYS = 0x0008;
constexpr REGSAM KEY_NOTIFY = 0x0010;
constexpr REGSAM KEY_CREATE_LINK = 0x0020;
constexpr REGSAM KEY_WOW64_64KEY = 0x0100;
constexpr REGSAM KEY_WOW64_32KEY = 0x0200;
constexpr REGSAM KEY_READ = 0x20019;
constexpr REGSAM KEY_EXECUTE = KEY_READ;
constexpr REGSAM KEY_WRITE = 0x20006;
constexpr REGSAM KEY_ALL_ACCESS = 0xF003F;

constexpr DWORD REG_OPTION_NON_VOLATILE = 0x0;
constexpr DWORD REG_OPTION_VOLATILE = 0x1;
constexpr DWORD REG_OPTION_BACKUP_RESTORE = 0x4;
constexpr DWORD REG_CREATED_NEW_KEY = 1;
constexpr DWORD REG_OPENED_EXISTING_KEY = 2;

// Type filters of RegGetValue.
constexpr DWORD RRF_RT_REG_NONE = 0x00000001;
constexpr DWORD RRF_RT_REG_SZ = 0x00000002;
constexpr DWORD RRF_RT_REG_EXPAND_SZ = 0x00000004;
constexpr DWORD RRF_RT_REG_BINARY = 0x00000008;
constexpr DWORD RRF_RT_REG_DWORD = 0x00000010;
constexpr DWORD RRF_RT_REG_MULTI_SZ = 0x00000020;
constexpr DWORD RRF_RT_REG_QWORD = 0x00000040;
constexpr DWORD RRF_RT_DWORD = RRF_RT_REG_BINARY | RRF_RT_REG_DWORD;
constexpr DWORD RRF_RT_QWORD = RRF_RT_REG_BINARY | RRF_RT_REG_QWORD;
constexpr DWORD RRF_RT_ANY = 0x0000FFFF;
constexpr DWORD RRF_SUBKEY_WOW6464KEY = 0x00010000;
constexpr DWORD RRF_SUBKEY_WOW6432KEY = 0x00020000;
constexpr DWORD RRF_NOEXPAND = 0x10000000;
constexpr DWORD RRF_ZEROONFAILURE = 0x20000000;

LSTATUS RegOpenKeyExW(HKEY key, LPCWSTR subKey, DWORD options, REGSAM access, PHKEY result);
LSTATUS RegOpenKeyExA(HKEY key, LPCSTR subKey, DWORD options, REGSAM access, PHKEY result);
LSTATUS RegCreateKeyExW(HKEY key, LPCWSTR subKey, DWORD reserved, LPWSTR keyClass, DWORD options, REGSAM access,
                        const SECURITY_ATTRIBUTES* security, PHKEY result, LPDWORD disposition);
LSTATUS RegCreateKeyExA(HKEY key, LPCSTR subKey, DWORD reserved, LPSTR keyClass, DWORD options, REGSAM access,
                        const SECURITY_ATTRIBUTES* security, PHKEY result, LPDWORD disposition);
// A predefined root closes successfully and stays usable.
LSTATUS RegCloseKey(HKEY key);

LSTATUS RegQueryValueExW(HKEY key, LPCWSTR valueName, LPDWORD reserved, LPDWORD type, LPBYTE data, LPDWORD dataSize);
LSTATUS RegQueryValueExA(HKEY key, LPCSTR valueName, LPDWORD reserved, LPDWORD type, LPBYTE data, LPDWORD dataSize);
// Opens `subKey` (when given) and reads the value if its type passes the
// RRF_RT_* filter (else ERROR_UNSUPPORTED_TYPE). REG_EXPAND_SZ data has its
// %NAME% references replaced from the environment and reads as REG_SZ,
// unless RRF_NOEXPAND is given.
LSTATUS RegGetValueW(HKEY key, LPCWSTR subKey, LPCWSTR valueName, DWORD flags, LPDWORD type, PVOID data,
                     LPDWORD dataSize);
LSTATUS RegGetValueA(HKEY key, LPCSTR subKey, LPCSTR valueName, DWORD flags, LPDWORD type, PVOID data,
                     LPDWORD dataSize);
LSTATUS RegSetValueExW(HKEY key, LPCWSTR valueName, DWORD reserved, DWORD type, const BYTE* data, DWORD dataSize);
LSTATUS RegSetValueExA(HKEY key, LPCSTR valueName, DWORD reserved, DWORD type, const BYTE* data, DWORD dataSize);
LSTATUS RegDeleteValueW(HKEY key, LPCWSTR valueName);
LSTATUS RegDeleteValueA(HKEY key, LPCSTR valueName);
// Deletes a key that has no subkeys (ERROR_ACCESS_DENIED otherwise).
LSTATUS RegDeleteKeyW(HKEY key, LPCWSTR subKey);
LSTATUS RegDeleteKeyA(HKEY key, LPCSTR subKey);
// Deletes the subkey with everything below it; with a null subkey, empties
// the key itself (its values and subkeys) and keeps it.
LSTATUS RegDeleteTreeW(HKEY key, LPCWSTR subKey);
LSTATUS RegDeleteTreeA(HKEY key, LPCSTR subKey);

// lpcchName: in, the buffer's size in characters with room for the zero;
// out, the name's length without it.
LSTATUS RegEnumKeyExW(HKEY key, DWORD index, LPWSTR name, LPDWORD nameSize, LPDWORD reserved, LPWSTR keyClass,
                      LPDWORD classSize, PFILETIME lastWriteTime);
LSTATUS RegEnumKeyExA(HKEY key, DWORD index, LPSTR name, LPDWORD nameSize, LPDWORD reserved, LPSTR keyClass,
                      LPDWORD classSize, PFILETIME lastWriteTime);
LSTATUS RegEnumValueW(HKEY key, DWORD index, LPWSTR valueName, LPDWORD valueNameSize, LPDWORD reserved, LPDWORD type,
                      LPBYTE data, LPDWORD dataSize);
LSTATUS RegEnumValueA(HKEY key, DWORD index, LPSTR valueName, LPDWORD valueNameSize, LPDWORD reserved, LPDWORD type,
                      LPBYTE data, LPDWORD dataSize);
// Name lengths exclude the terminating zero; the longest data is in bytes of
// the caller's character type.
LSTATUS RegQueryInfoKeyW(HKEY key, LPWSTR keyClass, LPDWORD classSize, LPDWORD reserved, LPDWORD subKeys,
                         LPDWORD maxSubKeyLen, LPDWORD maxClassLen, LPDWORD values, LPDWORD maxValueNameLen,
                         LPDWORD maxValueLen, LPDWORD securityDescriptorSize, PFILETIME lastWriteTime);
LSTATUS RegQueryInfoKeyA(HKEY key, LPSTR keyClass, LPDWORD classSize, LPDWORD reserved, LPDWORD subKeys,
                         LPDWORD maxSubKeyLen, LPDWORD maxClassLen, LPDWORD values, LPDWORD maxValueNameLen,
                         LPDWORD maxValueLen, LPDWORD securityDescriptorSize, PFILETIME lastWriteTime);

inline LSTATUS RegOpenKeyEx(HKEY key, LPCWSTR subKey, DWORD options, REGSAM access, PHKEY result) {
  return RegOpenKeyExW(key, subKey, options, access, result);
}
inline LSTATUS RegCreateKeyEx(HKEY key, LPCWSTR subKey, DWORD reserved, LPWSTR keyClass, DWORD options,
                              REGSAM access, const SECURITY_ATTRIBUTES* security, PHKEY result, LPDWORD disposition) {
  return RegCreateKeyExW(key, subKey, reserved, keyClass, options, access, security, result, disposition);
}
inline LSTATUS RegQueryValueEx(HKEY key, LPCWSTR valueName, LPDWORD reserved, LPDWORD type, LPBYTE data,
                               LPDWORD dataSize) {
  return RegQueryValueExW(key, valueName, reserved, type, data, dataSize);
}
inline LSTATUS RegGetValue(HKEY key, LPCWSTR subKey, LPCWSTR valueName, DWORD flags, LPDWORD type, PVOID data,
                           LPDWORD dataSize) {
  return RegGetValueW(key, subKey, valueName, flags, type, data, dataSize);
}
inline LSTATUS RegSetValueEx(HKEY key, LPCWSTR valueName, DWORD reserved, DWORD type, const BYTE* data,
                             DWORD dataSize) {
  return RegSetValueExW(key, valueName, reserved, type, data, dataSize);
}
inline LSTATUS RegDeleteValue(HKEY key, LPCWSTR valueName) { return RegDeleteValueW(key, valueName); }
inline LSTATUS RegDeleteKey(HKEY key, LPCWSTR subKey) { return RegDeleteKeyW(key, subKey); }
inline LSTATUS RegDeleteTree(HKEY key, LPCWSTR subKey) { return RegDeleteTreeW(key, subKey); }
inline LSTATUS RegEnumKeyEx(HKEY key, DWORD index, LPWSTR name, LPDWORD nameSize, LPDWORD reserved, LPWSTR keyClass,
                            LPDWORD classSize, PFILETIME lastWriteTime) {
  return RegEnumKeyExW(key, index, name, nameSize, reserved, keyClass, classSize, lastWriteTime);
}
inline LSTATUS RegEnumValue(HKEY key, DWORD index, LPWSTR valueName, LPDWORD valueNameSize, LPDWORD reserved,
                            LPDWORD type, LPBYTE data, LPDWORD dataSize) {
  return RegEnumValueW(key, index, valueName, valueNameSize, reserved, type, data, dataSize);
}
inline LSTATUS RegQueryInfoKey(HKEY key, LPWSTR keyClass, LPDWORD classSize, LPDWORD reserved, LPDWORD subKeys,
                               LPDWORD maxSubKeyLen, LPDWORD maxClassLen, LPDWORD values, LPDWORD maxValueNameLen,
                               LPDWORD maxValueLen, LPDWORD securityDescriptorSize, PFILETIME lastWriteTime) {
  return RegQueryInfoKeyW(key, keyClass, classSize, reserved, subKeys, maxSubKeyLen, maxClassLen, values,
                          maxValueNameLen, maxValueLen, securityDescriptorSize, lastWriteTime);
}

namespace win32::registry {

// One registry value as the store holds it. Text is UTF-8.
struct Value {
  std::string name;  // "" is the key's default value
  DWORD type = REG_NONE;
  std::string text;                  // REG_SZ, REG_EXPAND_SZ (no terminating zero)
  std::vector<std::string> strings;  // REG_MULTI_SZ (no empty strings)
  std::vector<BYTE> bytes;           // every other type

  static Value String(std::string name, std::string text, DWORD type = REG_SZ);
  static Value MultiString(std::string name, std::vector<std::string> strings);
  static Value Dword(std::string name, DWORD value);
  static Value Qword(std::string name, QWORD value);
  static Value Binary(std::string name, std::vector<BYTE> bytes, DWORD type = REG_BINARY);
};

// True for the types whose data is text (REG_SZ, REG_EXPAND_SZ).
bool IsStringType(DWORD type);

// Computes the values of a key on every read.
using VirtualKeyProvider = std::function<std::vector<Value>()>;

// Makes `path` under `root` a key whose values another layer computes (for
// example HARDWARE\DEVICEMAP\SERIALCOMM from the device table). The key and
// its parents exist for opening and enumeration; its values are the
// provider's, in the provider's order, read afresh by each call; writes to it
// fail with ERROR_ACCESS_DENIED. The provider is called without registry
// locks held, from any thread, and may itself use the registry. A second
// registration of the same key replaces the first. The registration lasts for
// the process.
void RegisterVirtualKey(HKEY root, std::wstring_view path, VirtualKeyProvider provider);
void UnregisterVirtualKey(HKEY root, std::wstring_view path);

}  // namespace win32::registry
