// The Win32 registry functions, wide and narrow, over RegistryCore. Both
// forms share one template; they differ only in how names and string data
// are converted (narrow text is UTF-8, the store's own form).
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "registry_core.h"
#include "win32/errors.h"
#include "win32/registry.h"
#include "win32/text.h"

namespace {

using win32::registry::Value;
using win32::registry::detail::KeyRef;
using win32::registry::detail::KeySnapshot;
using win32::registry::detail::RegistryCore;

// Implements the Win32 registry calls on top of the RegistryCore singleton, which holds the keys
// and values. The exported W and A functions forward to templates whose character type is deduced
// from the string arguments. A template turns the HKEY into a KeyRef, runs one core operation, and
// returns the first error code it meets. Names and text are UTF-8 inside the core: In and Decode
// convert on the way in, Out and Encode on the way out. Enumeration and key information work on a
// snapshot taken anew for every call.
RegistryCore& Core() { return RegistryCore::Instance(); }

// Null gives nullopt, so callers that dereference the result directly must have ruled out null
// first.
template <class C>
std::optional<std::string> In(const C* s) {
  if (!s) return std::nullopt;
  if constexpr (sizeof(C) == 1) {
    return std::string(s);
  } else {
    return win32::WideToUtf8(s);
  }
}

// Makes a null name and an empty one address the same key or value.
template <class C>
std::string InOrEmpty(const C* s) {
  return s ? *In(s) : std::string();
}

// Converts stored UTF-8 to the caller's character type; narrow callers get the stored bytes
// unchanged.
template <class C>
std::basic_string<C> Out(const std::string& utf8) {
  if constexpr (sizeof(C) == 1) {
    return utf8;
  } else {
    return win32::Utf8ToWide(utf8);
  }
}

template <class C>
void AppendChars(std::vector<BYTE>& out, const std::basic_string<C>& s) {
  // The size is counted in bytes: "ab" adds 3 in the narrow form and 3 * sizeof(wchar_t) in the
  // wide one.
  const auto* p = reinterpret_cast<const BYTE*>(s.c_str());
  out.insert(out.end(), p, p + (s.size() + 1) * sizeof(C));  // with the terminating zero
}

// The data as a caller of character type C sees it.
template <class C>
std::vector<BYTE> Encode(const Value& v) {
  std::vector<BYTE> out;
  if (win32::registry::IsStringType(v.type)) {
    AppendChars(out, Out<C>(v.text));
  } else if (v.type == REG_MULTI_SZ) {
    // The strings "a" and "b" become a, zero, b, zero, and the empty string appended afterwards
    // adds the zero that ends the list. An empty list is a single zero.
    for (const auto& s : v.strings) AppendChars(out, Out<C>(s));
    AppendChars(out, std::basic_string<C>());
  } else {
    out = v.bytes;
  }
  return out;
}

// The caller's data in the store's form.
template <class C>
Value Decode(std::string name, DWORD type, const BYTE* data, DWORD size) {
  // Other types, numbers included, are kept as raw bytes without any check of their length.
  if (!win32::registry::IsStringType(type) && type != REG_MULTI_SZ)
    return Value::Binary(std::move(name), std::vector<BYTE>(data, data + size), type);
  // A trailing part of a character is dropped by the division. The copy below is skipped for empty
  // input, where data may be null.
  std::basic_string<C> chars(size / sizeof(C), C{});
  if (!chars.empty()) std::memcpy(chars.data(), data, chars.size() * sizeof(C));  // data need not be aligned
  if (type != REG_MULTI_SZ) {
    // The text ends at the first zero, so "ab", zero, "cd" is stored as "ab". Without a zero, find
    // returns npos and the whole buffer is taken.
    return Value::String(std::move(name), *In(chars.substr(0, chars.find(C{})).c_str()), type);
  }
  std::vector<std::string> strings;
  // For a, zero, b, zero, zero: pos 0 finds the end at 1 and stores "a", pos 2 finds it at 3 and
  // stores "b", and pos 4 finds it at 4, which is the empty string, and stops.
  for (std::size_t pos = 0; pos < chars.size();) {
    std::size_t end = chars.find(C{}, pos);
    // The last string may lack its zero; it then runs to the end of the buffer.
    if (end == std::basic_string<C>::npos) end = chars.size();
    if (end == pos) break;  // the empty string that ends the list
    strings.push_back(*In(chars.substr(pos, end - pos).c_str()));
    pos = end + 1;
  }
  return Value::MultiString(std::move(name), std::move(strings));
}

// Shared size protocol of the value queries. size holds the buffer's bytes on entry and the data's
// bytes on return. A null data pointer only asks for the size, and with both pointers null the
// caller wants just the type or a check that the value exists.
LONG CopyData(const std::vector<BYTE>& bytes, LPBYTE data, LPDWORD size) {
  if (!size) return data ? ERROR_INVALID_PARAMETER : ERROR_SUCCESS;
  const auto needed = static_cast<DWORD>(bytes.size());
  if (!data) {
    *size = needed;
    return ERROR_SUCCESS;
  }
  // The buffer is left untouched when too small; the caller can retry with the size reported here.
  if (*size < needed) {
    *size = needed;
    return ERROR_MORE_DATA;
  }
  // An empty vector may have a null data pointer, which memcpy must not be given.
  if (needed) std::memcpy(data, bytes.data(), needed);
  *size = needed;
  return ERROR_SUCCESS;
}

// Copies a name with its zero; `count` is the buffer's size in characters on
// entry and the name's length on success.
template <class C>
LONG CopyName(const std::string& utf8, C* buffer, LPDWORD count) {
  const std::basic_string<C> name = Out<C>(utf8);
  // Room for the zero is required, but it is not counted in the result: "abc" needs a count of 4
  // and returns 3. A count that is too small is left as it was.
  if (*count < name.size() + 1) return ERROR_MORE_DATA;
  name.copy(buffer, name.size());
  buffer[name.size()] = 0;
  *count = static_cast<DWORD>(name.size());
  return ERROR_SUCCESS;
}

// Key classes are not supported, so callers get an empty string of length 0.
void EmptyClass(auto* keyClass, LPDWORD classSize) {
  if (keyClass && classSize && *classSize > 0) keyClass[0] = 0;
  if (classSize) *classSize = 0;
}

// Splits the 64-bit count into two halves: 0x100000002 gives low 2 and high 1. The cast to
// unsigned keeps the shift free of sign extension.
void ToFileTime(std::int64_t ticks, PFILETIME ft) {
  if (!ft) return;
  ft->dwLowDateTime = static_cast<DWORD>(static_cast<std::uint64_t>(ticks) & 0xFFFFFFFFu);
  ft->dwHighDateTime = static_cast<DWORD>(static_cast<std::uint64_t>(ticks) >> 32);
}

// %NAME% references from the environment; unknown names stay as written.
std::string ExpandEnvironment(const std::string& text) {
  std::string out;
  std::size_t pos = 0;
  while (pos < text.size()) {
    const std::size_t open = text.find('%', pos);
    const std::size_t close = open == std::string::npos ? open : text.find('%', open + 1);
    // With no opening % left, or one without a partner, the rest is copied as it stands.
    if (close == std::string::npos) {
      out += text.substr(pos);
      break;
    }
    out += text.substr(pos, open - pos);
    std::string name = text.substr(open + 1, close - open - 1);
    // An empty name, from "%%", is not looked up; both signs end up in the output.
    const char* value = name.empty() ? nullptr : std::getenv(name.c_str());
    if (!value) {
      // Environment names are case-sensitive on this host, so a name that is not found as written
      // is tried once more in ASCII upper case.
      for (auto& c : name)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
      value = name.empty() ? nullptr : std::getenv(name.c_str());
    }
    if (value) {
      out += value;
      pos = close + 1;
    } else {
      // In "5% of %HOME%" the first pair encloses " of ", which is unknown. The text up to the
      // second % is copied and the scan resumes on that sign, so HOME is still expanded.
      out += text.substr(open, close - open);  // the closing % may open the next name
      pos = close;
    }
  }
  return out;
}

// A type without a filter bit yields 0, so it passes only when the caller accepts any type.
DWORD TypeFilterBit(DWORD type) {
  switch (type) {
    case REG_NONE: return RRF_RT_REG_NONE;
    case REG_SZ: return RRF_RT_REG_SZ;
    case REG_EXPAND_SZ: return RRF_RT_REG_EXPAND_SZ;
    case REG_BINARY: return RRF_RT_REG_BINARY;
    case REG_DWORD: return RRF_RT_REG_DWORD;
    case REG_MULTI_SZ: return RRF_RT_REG_MULTI_SZ;
    case REG_QWORD: return RRF_RT_REG_QWORD;
    default: return 0;
  }
}

// The result is cleared first, so a failed call leaves a null handle. A null subKey is passed on
// as an empty path. On success the new handle is the caller's to close with RegCloseKey.
template <class C>
LSTATUS OpenKey(HKEY key, const C* subKey, PHKEY result) {
  if (!result) return ERROR_INVALID_PARAMETER;
  *result = nullptr;
  KeyRef base, target;
  if (const LONG rc = Core().RefOf(key, &base)) return rc;
  if (const LONG rc = Core().Open(base, InOrEmpty(subKey), &target)) return rc;
  *result = Core().NewHandle(std::move(target));
  return ERROR_SUCCESS;
}

// Unlike OpenKey, this refuses a null subKey. The disposition is written only on success.
template <class C>
LSTATUS CreateKey(HKEY key, const C* subKey, PHKEY result, LPDWORD disposition) {
  if (!result || !subKey) return ERROR_INVALID_PARAMETER;
  *result = nullptr;
  KeyRef base, target;
  DWORD d = 0;
  if (const LONG rc = Core().RefOf(key, &base)) return rc;
  if (const LONG rc = Core().Create(base, *In(subKey), &target, &d)) return rc;
  *result = Core().NewHandle(std::move(target));
  if (disposition) *disposition = d;
  return ERROR_SUCCESS;
}

template <class C>
LSTATUS QueryValue(HKEY key, const C* valueName, LPDWORD reserved, LPDWORD type, LPBYTE data, LPDWORD dataSize) {
  if (reserved || (data && !dataSize)) return ERROR_INVALID_PARAMETER;
  KeyRef ref;
  Value v;
  if (const LONG rc = Core().RefOf(key, &ref)) return rc;
  if (const LONG rc = Core().GetValue(ref, InOrEmpty(valueName), &v)) return rc;
  // Set before the copy, so the caller learns the type even when the buffer turns out too small.
  if (type) *type = v.type;
  return CopyData(Encode<C>(v), data, dataSize);
}

// Reads a value through an optional subkey, with a type filter and expansion of environment
// references. After the argument checks, failures leave through the fail lambda, so that
// RRF_ZEROONFAILURE is honoured.
template <class C>
LSTATUS GetValueT(HKEY key, const C* subKey, const C* valueName, DWORD flags, LPDWORD type, PVOID data,
                  LPDWORD dataSize) {
  const DWORD filter = flags & RRF_RT_ANY;
  // Asking for REG_EXPAND_SZ itself only makes sense without expansion.
  const bool expandOnly = filter != RRF_RT_ANY && (filter & RRF_RT_REG_EXPAND_SZ);
  // At least one type must be requested, and a buffer needs a size.
  if (!filter || (data && !dataSize) || (expandOnly && !(flags & RRF_NOEXPAND))) return ERROR_INVALID_PARAMETER;
  // Saved now because CopyData overwrites *dataSize with the needed size when the buffer is too
  // small. Zeroing by that larger number would write past the buffer.
  const DWORD bufferSize = dataSize ? *dataSize : 0;
  auto fail = [&](LONG rc) {
    if ((flags & RRF_ZEROONFAILURE) && data && bufferSize) std::memset(data, 0, bufferSize);
    return rc;
  };

  KeyRef ref;
  Value v;
  if (const LONG rc = Core().RefOf(key, &ref)) return fail(rc);
  // The subkey is opened as a KeyRef only, with no handle to close afterwards.
  if (subKey && *subKey) {
    KeyRef sub;
    if (const LONG rc = Core().Open(ref, *In(subKey), &sub)) return fail(rc);
    ref = std::move(sub);
  }
  if (const LONG rc = Core().GetValue(ref, InOrEmpty(valueName), &v)) return fail(rc);
  // Must come before the filter test: an expanded value counts as REG_SZ, so it passes a filter
  // that asks only for REG_SZ.
  if (v.type == REG_EXPAND_SZ && !(flags & RRF_NOEXPAND)) {
    v.text = ExpandEnvironment(v.text);
    v.type = REG_SZ;
  }
  if (filter != RRF_RT_ANY && !(TypeFilterBit(v.type) & filter)) return fail(ERROR_UNSUPPORTED_TYPE);
  // These two filters accept binary data as well as the number type, but only at the number's
  // width: 4 bytes for a DWORD, 8 for a QWORD.
  if (v.type == REG_BINARY && ((filter == RRF_RT_DWORD && v.bytes.size() != 4) ||
                               (filter == RRF_RT_QWORD && v.bytes.size() != 8)))
    return fail(ERROR_DATATYPE_MISMATCH);
  if (type) *type = v.type;
  const LONG rc = CopyData(Encode<C>(v), static_cast<LPBYTE>(data), dataSize);
  // ERROR_MORE_DATA also goes through fail, so the buffer is zeroed on request in that case too.
  return rc == ERROR_SUCCESS ? rc : fail(rc);
}

// dataSize is in bytes for both character types. Null data is allowed with size 0 and stores an
// empty value.
template <class C>
LSTATUS SetValue(HKEY key, const C* valueName, DWORD type, const BYTE* data, DWORD dataSize) {
  if (!data && dataSize) return ERROR_INVALID_PARAMETER;
  KeyRef ref;
  if (const LONG rc = Core().RefOf(key, &ref)) return rc;
  return Core().SetValue(ref, Decode<C>(InOrEmpty(valueName), type, data, dataSize));
}

template <class C>
LSTATUS DeleteValue(HKEY key, const C* valueName) {
  KeyRef ref;
  if (const LONG rc = Core().RefOf(key, &ref)) return rc;
  return Core().DeleteValue(ref, InOrEmpty(valueName));
}

// A null subKey is an error here, whereas DeleteTree accepts it.
template <class C>
LSTATUS DeleteKey(HKEY key, const C* subKey) {
  if (!subKey) return ERROR_INVALID_PARAMETER;
  KeyRef ref;
  if (const LONG rc = Core().RefOf(key, &ref)) return rc;
  return Core().DeleteKey(ref, *In(subKey));
}

template <class C>
LSTATUS DeleteTree(HKEY key, const C* subKey) {
  KeyRef ref;
  if (const LONG rc = Core().RefOf(key, &ref)) return rc;
  const std::string sub = InOrEmpty(subKey);
  // Null and empty both reach the core as a null pointer, which keeps "no subkey given" apart from
  // a named one.
  return Core().DeleteTree(ref, sub.empty() ? nullptr : &sub);
}

template <class C>
LSTATUS EnumKey(HKEY key, DWORD index, C* name, LPDWORD nameSize, LPDWORD reserved, C* keyClass, LPDWORD classSize,
                PFILETIME lastWriteTime) {
  if (!name || !nameSize || reserved) return ERROR_INVALID_PARAMETER;
  KeyRef ref;
  KeySnapshot snap;
  if (const LONG rc = Core().RefOf(key, &ref)) return rc;
  if (const LONG rc = Core().Snapshot(ref, &snap)) return rc;
  // Callers count index up from 0 until this result. As each call takes a new snapshot, adding or
  // deleting keys in between can shift the positions.
  if (index >= snap.subkeys.size()) return ERROR_NO_MORE_ITEMS;
  // When the name does not fit, neither the class nor the time is written.
  if (const LONG rc = CopyName(snap.subkeys[index].name, name, nameSize)) return rc;
  EmptyClass(keyClass, classSize);
  ToFileTime(snap.subkeys[index].lastWrite, lastWriteTime);
  return ERROR_SUCCESS;
}

// Returns name, type and data of one value. The name is copied first, so if only the data buffer
// is too small, valueNameSize already holds the name's length and must be reset before a retry.
template <class C>
LSTATUS EnumValue(HKEY key, DWORD index, C* valueName, LPDWORD valueNameSize, LPDWORD reserved, LPDWORD type,
                  LPBYTE data, LPDWORD dataSize) {
  if (!valueName || !valueNameSize || reserved || (data && !dataSize)) return ERROR_INVALID_PARAMETER;
  KeyRef ref;
  KeySnapshot snap;
  if (const LONG rc = Core().RefOf(key, &ref)) return rc;
  if (const LONG rc = Core().Snapshot(ref, &snap)) return rc;
  if (index >= snap.values.size()) return ERROR_NO_MORE_ITEMS;
  const Value& v = snap.values[index];
  if (const LONG rc = CopyName(v.name, valueName, valueNameSize)) return rc;
  if (type) *type = v.type;
  return CopyData(Encode<C>(v), data, dataSize);
}

// Gathers counts and maximum lengths, from which callers size the buffers for an enumeration.
// Apart from reserved, which must be null, any pointer may be null if that item is not wanted.
template <class C>
LSTATUS QueryInfo(HKEY key, C* keyClass, LPDWORD classSize, LPDWORD reserved, LPDWORD subKeys, LPDWORD maxSubKeyLen,
                  LPDWORD maxClassLen, LPDWORD values, LPDWORD maxValueNameLen, LPDWORD maxValueLen,
                  LPDWORD securityDescriptorSize, PFILETIME lastWriteTime) {
  if (reserved) return ERROR_INVALID_PARAMETER;
  KeyRef ref;
  KeySnapshot snap;
  if (const LONG rc = Core().RefOf(key, &ref)) return rc;
  if (const LONG rc = Core().Snapshot(ref, &snap)) return rc;
  std::size_t longestKey = 0, longestName = 0, longestData = 0;
  // Name lengths are in the caller's characters without the zero, so a caller must add 1. A name
  // "é" counts 2 in the narrow form (UTF-8) and 1 in the wide one.
  for (const auto& s : snap.subkeys) longestKey = std::max(longestKey, Out<C>(s.name).size());
  for (const auto& v : snap.values) {
    longestName = std::max(longestName, Out<C>(v.name).size());
    // Data lengths are in bytes and include terminating zeros, as Encode produces what a query
    // would return.
    longestData = std::max(longestData, Encode<C>(v).size());
  }
  EmptyClass(keyClass, classSize);
  if (subKeys) *subKeys = static_cast<DWORD>(snap.subkeys.size());
  if (maxSubKeyLen) *maxSubKeyLen = static_cast<DWORD>(longestKey);
  if (maxClassLen) *maxClassLen = 0;
  if (values) *values = static_cast<DWORD>(snap.values.size());
  if (maxValueNameLen) *maxValueNameLen = static_cast<DWORD>(longestName);
  if (maxValueLen) *maxValueLen = static_cast<DWORD>(longestData);
  if (securityDescriptorSize) *securityDescriptorSize = 0;
  ToFileTime(snap.lastWrite, lastWriteTime);
  return ERROR_SUCCESS;
}

}  // namespace

// The options and access mask are ignored, so a handle is not limited to the rights that were
// asked for.
LSTATUS RegOpenKeyExW(HKEY key, LPCWSTR subKey, DWORD, REGSAM, PHKEY result) { return OpenKey(key, subKey, result); }
LSTATUS RegOpenKeyExA(HKEY key, LPCSTR subKey, DWORD, REGSAM, PHKEY result) { return OpenKey(key, subKey, result); }

// Class, options, access mask and security attributes are accepted but have no effect.
LSTATUS RegCreateKeyExW(HKEY key, LPCWSTR subKey, DWORD, LPWSTR, DWORD, REGSAM, const SECURITY_ATTRIBUTES*,
                        PHKEY result, LPDWORD disposition) {
  return CreateKey(key, subKey, result, disposition);
}
LSTATUS RegCreateKeyExA(HKEY key, LPCSTR subKey, DWORD, LPSTR, DWORD, REGSAM, const SECURITY_ATTRIBUTES*,
                        PHKEY result, LPDWORD disposition) {
  return CreateKey(key, subKey, result, disposition);
}

// Needs no template, as no text is involved.
LSTATUS RegCloseKey(HKEY key) { return Core().CloseKey(key); }

LSTATUS RegQueryValueExW(HKEY key, LPCWSTR valueName, LPDWORD reserved, LPDWORD type, LPBYTE data, LPDWORD dataSize) {
  return QueryValue(key, valueName, reserved, type, data, dataSize);
}
LSTATUS RegQueryValueExA(HKEY key, LPCSTR valueName, LPDWORD reserved, LPDWORD type, LPBYTE data, LPDWORD dataSize) {
  return QueryValue(key, valueName, reserved, type, data, dataSize);
}

LSTATUS RegGetValueW(HKEY key, LPCWSTR subKey, LPCWSTR valueName, DWORD flags, LPDWORD type, PVOID data,
                     LPDWORD dataSize) {
  return GetValueT(key, subKey, valueName, flags, type, data, dataSize);
}
LSTATUS RegGetValueA(HKEY key, LPCSTR subKey, LPCSTR valueName, DWORD flags, LPDWORD type, PVOID data,
                     LPDWORD dataSize) {
  return GetValueT(key, subKey, valueName, flags, type, data, dataSize);
}

// The unnamed reserved argument is ignored and not checked for zero.
LSTATUS RegSetValueExW(HKEY key, LPCWSTR valueName, DWORD, DWORD type, const BYTE* data, DWORD dataSize) {
  return SetValue(key, valueName, type, data, dataSize);
}
LSTATUS RegSetValueExA(HKEY key, LPCSTR valueName, DWORD, DWORD type, const BYTE* data, DWORD dataSize) {
  return SetValue(key, valueName, type, data, dataSize);
}

LSTATUS RegDeleteValueW(HKEY key, LPCWSTR valueName) { return DeleteValue(key, valueName); }
LSTATUS RegDeleteValueA(HKEY key, LPCSTR valueName) { return DeleteValue(key, valueName); }
LSTATUS RegDeleteKeyW(HKEY key, LPCWSTR subKey) { return DeleteKey(key, subKey); }
LSTATUS RegDeleteKeyA(HKEY key, LPCSTR subKey) { return DeleteKey(key, subKey); }
// With a null subKey the call is about the key behind the handle itself.
LSTATUS RegDeleteTreeW(HKEY key, LPCWSTR subKey) { return DeleteTree(key, subKey); }
LSTATUS RegDeleteTreeA(HKEY key, LPCSTR subKey) { return DeleteTree(key, subKey); }

LSTATUS RegEnumKeyExW(HKEY key, DWORD index, LPWSTR name, LPDWORD nameSize, LPDWORD reserved, LPWSTR keyClass,
                      LPDWORD classSize, PFILETIME lastWriteTime) {
  return EnumKey(key, index, name, nameSize, reserved, keyClass, classSize, lastWriteTime);
}
LSTATUS RegEnumKeyExA(HKEY key, DWORD index, LPSTR name, LPDWORD nameSize, LPDWORD reserved, LPSTR keyClass,
                      LPDWORD classSize, PFILETIME lastWriteTime) {
  return EnumKey(key, index, name, nameSize, reserved, keyClass, classSize, lastWriteTime);
}
LSTATUS RegEnumValueW(HKEY key, DWORD index, LPWSTR valueName, LPDWORD valueNameSize, LPDWORD reserved, LPDWORD type,
                      LPBYTE data, LPDWORD dataSize) {
  return EnumValue(key, index, valueName, valueNameSize, reserved, type, data, dataSize);
}
LSTATUS RegEnumValueA(HKEY key, DWORD index, LPSTR valueName, LPDWORD valueNameSize, LPDWORD reserved, LPDWORD type,
                      LPBYTE data, LPDWORD dataSize) {
  return EnumValue(key, index, valueName, valueNameSize, reserved, type, data, dataSize);
}

LSTATUS RegQueryInfoKeyW(HKEY key, LPWSTR keyClass, LPDWORD classSize, LPDWORD reserved, LPDWORD subKeys,
                         LPDWORD maxSubKeyLen, LPDWORD maxClassLen, LPDWORD values, LPDWORD maxValueNameLen,
                         LPDWORD maxValueLen, LPDWORD securityDescriptorSize, PFILETIME lastWriteTime) {
  return QueryInfo(key, keyClass, classSize, reserved, subKeys, maxSubKeyLen, maxClassLen, values, maxValueNameLen,
                   maxValueLen, securityDescriptorSize, lastWriteTime);
}
LSTATUS RegQueryInfoKeyA(HKEY key, LPSTR keyClass, LPDWORD classSize, LPDWORD reserved, LPDWORD subKeys,
                         LPDWORD maxSubKeyLen, LPDWORD maxClassLen, LPDWORD values, LPDWORD maxValueNameLen,
                         LPDWORD maxValueLen, LPDWORD securityDescriptorSize, PFILETIME lastWriteTime) {
  return QueryInfo(key, keyClass, classSize, reserved, subKeys, maxSubKeyLen, maxClassLen, values, maxValueNameLen,
                   maxValueLen, securityDescriptorSize, lastWriteTime);
}

namespace win32::registry {

// Builds the full path by appending the parts of path to the root's own, so root may be any key
// the core can resolve. If it cannot, nothing is registered and the caller is not told.
void RegisterVirtualKey(HKEY root, std::wstring_view path, VirtualKeyProvider provider) {
  KeyRef ref;
  if (Core().RefOf(root, &ref) != ERROR_SUCCESS) return;
  for (auto& part : detail::SplitPath(WideToUtf8(path))) ref.path.push_back(std::move(part));
  Core().RegisterVirtual(std::move(ref), std::move(provider));
}

// Composes the path exactly as RegisterVirtualKey does; pass the same root and path to address the
// same key.
void UnregisterVirtualKey(HKEY root, std::wstring_view path) {
  KeyRef ref;
  if (Core().RefOf(root, &ref) != ERROR_SUCCESS) return;
  for (auto& part : detail::SplitPath(WideToUtf8(path))) ref.path.push_back(std::move(part));
  Core().UnregisterVirtual(ref);
}

}  // namespace win32::registry
