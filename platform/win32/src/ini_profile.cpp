// The Win32 profile functions, wide and narrow, over IniDocument and the
// locked file cycle. Both forms share one template; narrow text is UTF-8 and
// needs no conversion.
#include <algorithm>
#include <climits>
#include <optional>
#include <string>
#include <vector>

#include "ini_document.h"
#include "ini_file.h"
#include "win32/errors.h"
#include "win32/ini.h"
#include "win32/text.h"

namespace {

using win32::detail::IniDocument;

// A null pointer gives nullopt while "" gives an engaged empty string, so callers can tell an
// absent argument from an empty one. They dereference the result untested only where null has been
// ruled out.
template <class C>
std::optional<std::string> In(const C* s) {
  if (!s) return std::nullopt;
  if constexpr (sizeof(C) == 1) {
    return std::string(s);
  } else {
    return win32::WideToUtf8(s);
  }
}

template <class C>
std::basic_string<C> Out(const std::string& utf8) {
  if constexpr (sizeof(C) == 1) {
    return utf8;
  } else {
    return win32::Utf8ToWide(utf8);
  }
}

// A null name stands for win.ini. Readers and writers both come through here, so the same name
// leads them to the same file.
template <class C>
std::string PathOf(const C* fileName) {
  return win32::detail::ProfilePath(fileName ? *In(fileName) : std::string("win.ini"));
}

// Needs size to be at least 1, since size - 1 would wrap at zero; GetString checks this first.
// With size 4 and "hello", n is 3: the buffer gets "hel" and a zero, the result is 3 and the last
// error is ERROR_MORE_DATA.
template <class C>
DWORD CopyString(const std::basic_string<C>& s, C* buffer, DWORD size) {
  const std::size_t n = std::min<std::size_t>(s.size(), size - 1);
  s.copy(buffer, n);
  buffer[n] = 0;
  SetLastError(n < s.size() ? ERROR_MORE_DATA : ERROR_SUCCESS);
  return static_cast<DWORD>(n);
}

// Zero-terminated strings and one more zero; a list that does not fit is cut
// so that the buffer still ends in two zeros, and gives size - 2.
template <class C>
DWORD CopyList(const std::vector<std::string>& items, C* buffer, DWORD size) {
  // One element has no room for two zeros, and size - 2 further down would wrap.
  if (size < 2) {
    buffer[0] = 0;
    SetLastError(items.empty() ? ERROR_SUCCESS : ERROR_MORE_DATA);
    return 0;
  }
  std::basic_string<C> flat;
  for (const auto& item : items) {
    flat += Out<C>(item);
    flat.push_back(0);
  }
  // The items "a" and "bc" flatten to 5 characters including their zeros, so they need a buffer of
  // 6 and give 5. With size 5 the cut below copies 3 characters, writes zeros at 3 and 4 and gives
  // 3.
  if (flat.size() + 1 <= size) {
    flat.copy(buffer, flat.size());
    buffer[flat.size()] = 0;
    // An empty list has added no terminator of its own, so the second zero is written here; size
    // is at least 2 by now.
    if (flat.empty()) buffer[1] = 0;
    SetLastError(ERROR_SUCCESS);
    return static_cast<DWORD>(flat.size());
  }
  flat.copy(buffer, size - 2);
  buffer[size - 2] = 0;
  buffer[size - 1] = 0;
  SetLastError(ERROR_MORE_DATA);
  return size - 2;
}

bool HasLineBreak(const std::string& s) { return s.find_first_of("\r\n") != std::string::npos; }

// A line break or a ']' inside the name would end the "[name]" header early, and the file would
// read back differently.
bool ValidSection(const std::string& s) {
  return !s.empty() && !HasLineBreak(s) && s.find(']') == std::string::npos;
}

// An '=' would move the split between key and value, and a leading '[' or ';' would make the line
// read as a header or a comment.
bool ValidKey(const std::string& k) {
  return !k.empty() && !HasLineBreak(k) && k.find('=') == std::string::npos && k.front() != '[' &&
         k.front() != ';';
}

std::string Trimmed(const std::string& s) { return std::string(win32::detail::TrimBlanks(s)); }

// A null section lists the section names and a null key lists the keys of the section, both
// through CopyList. A file that cannot be loaded behaves like an empty one: the lists come out
// empty and a lookup falls back to the default.
template <class C>
DWORD GetString(const C* section, const C* key, const C* defaultValue, C* buffer, DWORD size, const C* fileName) {
  if (!buffer || size == 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  const auto doc = win32::detail::LoadProfile(PathOf(fileName));
  if (!section) return CopyList(doc ? doc->SectionNames() : std::vector<std::string>{}, buffer, size);
  const std::string sec = *In(section);
  if (!key) return CopyList(doc ? doc->KeyNames(sec) : std::vector<std::string>{}, buffer, size);

  std::optional<std::string> value = doc ? doc->Value(sec, *In(key)) : std::nullopt;
  if (value) return CopyString(Out<C>(*value), buffer, size);
  std::string def = defaultValue ? *In(defaultValue) : std::string();
  while (!def.empty() && (def.back() == ' ' || def.back() == '\t')) def.pop_back();
  const DWORD n = CopyString(Out<C>(def), buffer, size);
  // The default was used, which the caller learns from ERROR_FILE_NOT_FOUND. If the default was
  // itself cut short, ERROR_MORE_DATA from CopyString stays in place.
  if (GetLastError() == ERROR_SUCCESS) SetLastError(ERROR_FILE_NOT_FOUND);
  return n;
}

// Reads leading blanks, one optional sign and then digits up to the first other character: "12abc"
// gives 12, and "-5" gives -5 converted to UINT. Text with no digit at that place gives the
// default.
template <class C>
UINT GetInt(const C* section, const C* key, INT defaultValue, const C* fileName) {
  if (!section || !key) return static_cast<UINT>(defaultValue);
  const auto doc = win32::detail::LoadProfile(PathOf(fileName));
  const std::optional<std::string> value = doc ? doc->Value(*In(section), *In(key)) : std::nullopt;
  if (!value) return static_cast<UINT>(defaultValue);
  const std::string& v = *value;
  std::size_t i = 0;
  while (i < v.size() && (v[i] == ' ' || v[i] == '\t')) ++i;
  bool negative = false;
  if (i < v.size() && (v[i] == '-' || v[i] == '+')) negative = v[i++] == '-';
  if (i >= v.size() || v[i] < '0' || v[i] > '9') return static_cast<UINT>(defaultValue);
  long long n = 0;
  for (; i < v.size() && v[i] >= '0' && v[i] <= '9'; ++i) {
    n = n * 10 + (v[i] - '0');
    // Held at 2147483648, one above INT_MAX, so a long run of digits cannot overflow n while
    // -2147483648 still gets through. "3000000000" is cut to INT_MAX below, and "-3000000000" ends
    // as INT_MIN.
    if (n > static_cast<long long>(INT_MAX) + 1) n = static_cast<long long>(INT_MAX) + 1;
  }
  if (negative) n = -n;
  if (n > INT_MAX) n = INT_MAX;
  return static_cast<UINT>(static_cast<int>(n));
}

BOOL Finish(DWORD error) {
  SetLastError(error);
  return error == ERROR_SUCCESS ? TRUE : FALSE;
}

template <class C>
BOOL WriteString(const C* section, const C* key, const C* value, const C* fileName) {
  if (!section) {
    // All null asks to flush a cache; every write is already on disk.
    return Finish(!key && !value ? ERROR_SUCCESS : ERROR_INVALID_PARAMETER);
  }
  const std::string sec = Trimmed(*In(section));
  const std::optional<std::string> k = key ? std::optional<std::string>(Trimmed(*In(key))) : std::nullopt;
  const std::optional<std::string> v = In(value);
  // Checked before EditProfile is called, so a refused argument leaves the file untouched.
  if (!ValidSection(sec) || (k && !ValidKey(*k)) || (v && HasLineBreak(*v))) return Finish(ERROR_INVALID_PARAMETER);

  return Finish(win32::detail::EditProfile(PathOf(fileName), [&](IniDocument& doc) {
    // The null arguments choose the edit: no key deletes the whole section, even if a value was
    // given, and no value deletes the one key. An empty value is not null and is stored.
    if (!k) return doc.DeleteSection(sec);
    if (!v) return doc.DeleteKey(sec, *k);
    return doc.SetValue(sec, *k, *v);
  }));
}

template <class C>
BOOL WriteSection(const C* section, const C* lines, const C* fileName) {
  if (!section) return Finish(ERROR_INVALID_PARAMETER);
  const std::string sec = Trimmed(*In(section));
  if (!ValidSection(sec)) return Finish(ERROR_INVALID_PARAMETER);
  std::vector<std::string> body;
  // Walks zero-terminated strings up to the empty one that ends the list, so an empty line cannot
  // be passed inside it. Null lines leave the body empty and delete the section below, while an
  // empty list replaces the section with an empty body.
  for (const C* p = lines; p && *p;) {
    std::basic_string<C> line(p);
    p += line.size() + 1;
    std::string text = *In(line.c_str());
    const std::string t = Trimmed(text);
    // A line that starts with '[' after its blanks would open another section in the file. The
    // trimmed copy serves this test alone; the line is stored with its blanks.
    if (HasLineBreak(text) || (!t.empty() && t.front() == '[')) return Finish(ERROR_INVALID_PARAMETER);
    body.push_back(std::move(text));
  }
  return Finish(win32::detail::EditProfile(PathOf(fileName), [&](IniDocument& doc) {
    if (!lines) return doc.DeleteSection(sec);
    return doc.ReplaceSection(sec, body);
  }));
}

template <class C>
DWORD GetSection(const C* section, C* buffer, DWORD size, const C* fileName) {
  if (!buffer || size == 0 || !section) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  const auto doc = win32::detail::LoadProfile(PathOf(fileName));
  return CopyList(doc ? doc->SectionEntries(*In(section)) : std::vector<std::string>{}, buffer, size);
}

template <class C>
DWORD GetSectionNames(C* buffer, DWORD size, const C* fileName) {
  if (!buffer || size == 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  const auto doc = win32::detail::LoadProfile(PathOf(fileName));
  return CopyList(doc ? doc->SectionNames() : std::vector<std::string>{}, buffer, size);
}

}  // namespace

DWORD GetPrivateProfileStringW(LPCWSTR section, LPCWSTR key, LPCWSTR defaultValue, LPWSTR buffer, DWORD size,
                               LPCWSTR fileName) {
  return GetString(section, key, defaultValue, buffer, size, fileName);
}
DWORD GetPrivateProfileStringA(LPCSTR section, LPCSTR key, LPCSTR defaultValue, LPSTR buffer, DWORD size,
                               LPCSTR fileName) {
  return GetString(section, key, defaultValue, buffer, size, fileName);
}
UINT GetPrivateProfileIntW(LPCWSTR section, LPCWSTR key, INT defaultValue, LPCWSTR fileName) {
  return GetInt(section, key, defaultValue, fileName);
}
UINT GetPrivateProfileIntA(LPCSTR section, LPCSTR key, INT defaultValue, LPCSTR fileName) {
  return GetInt(section, key, defaultValue, fileName);
}
BOOL WritePrivateProfileStringW(LPCWSTR section, LPCWSTR key, LPCWSTR value, LPCWSTR fileName) {
  return WriteString(section, key, value, fileName);
}
BOOL WritePrivateProfileStringA(LPCSTR section, LPCSTR key, LPCSTR value, LPCSTR fileName) {
  return WriteString(section, key, value, fileName);
}
DWORD GetPrivateProfileSectionW(LPCWSTR section, LPWSTR buffer, DWORD size, LPCWSTR fileName) {
  return GetSection(section, buffer, size, fileName);
}
DWORD GetPrivateProfileSectionA(LPCSTR section, LPSTR buffer, DWORD size, LPCSTR fileName) {
  return GetSection(section, buffer, size, fileName);
}
DWORD GetPrivateProfileSectionNamesW(LPWSTR buffer, DWORD size, LPCWSTR fileName) {
  return GetSectionNames(buffer, size, fileName);
}
DWORD GetPrivateProfileSectionNamesA(LPSTR buffer, DWORD size, LPCSTR fileName) {
  return GetSectionNames(buffer, size, fileName);
}
BOOL WritePrivateProfileSectionW(LPCWSTR section, LPCWSTR lines, LPCWSTR fileName) {
  return WriteSection(section, lines, fileName);
}
BOOL WritePrivateProfileSectionA(LPCSTR section, LPCSTR lines, LPCSTR fileName) {
  return WriteSection(section, lines, fileName);
}
