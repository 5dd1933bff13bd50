/*
 * Reads, changes and expands variables of the process environment, with names matched without
 * regard to case. The wide functions convert to UTF-8 and share the helpers Lookup, Set and Expand
 * with the narrow ones. Lookup and Set each hold EnvironmentLock across both the search for the
 * stored name and its use, so the table cannot change between the two among users of the lock.
 * Expand takes the lock anew for each name, so a text with several names is not expanded against
 * one fixed state.
 */
#include "win32/environment.h"

#include <strings.h>

#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

#include "environment_lock.h"
#include "win32/errors.h"
#include "win32/text.h"

extern char** environ;

namespace win32::detail {

std::mutex& EnvironmentLock() {
  // Allocated once and not freed, so the mutex stays usable while static objects are destroyed at
  // exit.
  static auto* lock = new std::mutex;
  return *lock;
}

std::vector<std::string> EnvironmentSnapshot() {
  std::lock_guard<std::mutex> lock(EnvironmentLock());
  std::vector<std::string> entries;
  // The strings are copied because a later setenv or unsetenv may invalidate the pointers in
  // environ, which itself can be null after clearenv.
  for (char** e = environ; e && *e; ++e) entries.emplace_back(*e);
  return entries;
}

}  // namespace win32::detail

namespace {

using win32::detail::EnvironmentLock;

// The name under which a variable is stored, matched without regard to case.
std::optional<std::string> StoredNameLocked(const std::string& name) {
  // The exact spelling wins when the table holds both "Path" and "PATH"; otherwise the first match
  // in table order is taken. The caller must hold the lock.
  if (std::getenv(name.c_str())) return name;
  for (char** e = environ; e && *e; ++e) {
    const char* eq = std::strchr(*e, '=');
    // The length is compared as well, so "PATH" does not match the entry "PATHEXT=...".
    if (eq && static_cast<std::size_t>(eq - *e) == name.size() && ::strncasecmp(*e, name.c_str(), name.size()) == 0)
      return std::string(*e, name.size());
  }
  return std::nullopt;
}

std::optional<std::string> Lookup(const std::string& name) {
  if (name.empty()) return std::nullopt;
  std::lock_guard<std::mutex> lock(EnvironmentLock());
  const auto stored = StoredNameLocked(name);
  if (!stored) return std::nullopt;
  const char* value = std::getenv(stored->c_str());
  // The value is copied while the lock is held, since getenv's pointer may not survive a later
  // change.
  return value ? std::optional<std::string>(value) : std::nullopt;
}

bool ValidName(const std::string& name) { return !name.empty() && name.find('=') == std::string::npos; }

// A null value deletes the variable, while an empty one stores an empty value.
BOOL Set(const std::string& name, const char* value) {
  if (!ValidName(name)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::lock_guard<std::mutex> lock(EnvironmentLock());
  const auto stored = StoredNameLocked(name);
  if (!value) {
    if (!stored) {
      SetLastError(ERROR_ENVVAR_NOT_FOUND);
      return FALSE;
    }
    ::unsetenv(stored->c_str());
    return TRUE;
  }
  // An existing variable keeps its stored spelling: setting "path" while "PATH" exists changes
  // PATH and adds no second entry. ValidName has already refused the names setenv rejects, which
  // leaves lack of memory as the failure.
  if (::setenv(stored ? stored->c_str() : name.c_str(), value, 1) != 0) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return FALSE;
  }
  return TRUE;
}

// Replaces %NAME% in one pass; inserted values are not expanded again. With A=1 and X not set,
// "%X%A%" becomes "%X1": X is unknown, so "%X" is kept and its closing '%' then opens "%A%". "%%"
// stays as it is, because an empty name is never found.
std::string Expand(std::string_view text) {
  std::string out;
  std::size_t i = 0;
  while (i < text.size()) {
    if (text[i] != '%') {
      out.push_back(text[i++]);
      continue;
    }
    const std::size_t close = text.find('%', i + 1);
    if (close == std::string_view::npos) {
      out.append(text.substr(i));
      break;
    }
    const std::string name(text.substr(i + 1, close - i - 1));
    if (const auto value = Lookup(name)) {
      out += *value;
      i = close + 1;
    } else {
      // Kept as written; the closing '%' may open the next name.
      out.append(text.substr(i, close - i));
      i = close;
    }
  }
  return out;
}

template <class Char>
DWORD Deliver(const std::basic_string<Char>& value, Char* buffer, DWORD size) {
  // The two results differ by the closing zero: "abc" returns 3 when size is at least 4, and
  // otherwise returns 4 and leaves the buffer untouched.
  if (!buffer || size <= value.size()) return static_cast<DWORD>(value.size() + 1);
  std::memcpy(buffer, value.c_str(), (value.size() + 1) * sizeof(Char));
  return static_cast<DWORD>(value.size());
}

}  // namespace

DWORD GetEnvironmentVariableW(LPCWSTR name, LPWSTR buffer, DWORD size) {
  const auto value = name ? Lookup(win32::WideToUtf8(name)) : std::nullopt;
  if (!value) {
    SetLastError(ERROR_ENVVAR_NOT_FOUND);
    return 0;
  }
  // An empty value delivered to a buffer returns 0 just as a missing variable does, and the
  // cleared error tells them apart.
  SetLastError(ERROR_SUCCESS);
  return Deliver(win32::Utf8ToWide(*value), buffer, size);
}

DWORD GetEnvironmentVariableA(LPCSTR name, LPSTR buffer, DWORD size) {
  const auto value = name ? Lookup(name) : std::nullopt;
  if (!value) {
    SetLastError(ERROR_ENVVAR_NOT_FOUND);
    return 0;
  }
  SetLastError(ERROR_SUCCESS);
  return Deliver(*value, buffer, size);
}

BOOL SetEnvironmentVariableW(LPCWSTR name, LPCWSTR value) {
  if (!name) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // `narrow` must live until Set returns, since Set receives a pointer into it. A null value is
  // passed as null so that it deletes.
  const std::string narrow = value ? win32::WideToUtf8(value) : std::string();
  return Set(win32::WideToUtf8(name), value ? narrow.c_str() : nullptr);
}

BOOL SetEnvironmentVariableA(LPCSTR name, LPCSTR value) {
  if (!name) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  return Set(name, value);
}

DWORD ExpandEnvironmentStringsW(LPCWSTR src, LPWSTR dst, DWORD size) {
  if (!src) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  const std::wstring expanded = win32::Utf8ToWide(Expand(win32::WideToUtf8(src)));
  if (dst && size > expanded.size()) std::memcpy(dst, expanded.c_str(), (expanded.size() + 1) * sizeof(wchar_t));
  // The closing zero is counted whether or not the text was copied, unlike in Deliver, so a caller
  // sees a short buffer by a result larger than `size`.
  return static_cast<DWORD>(expanded.size() + 1);
}

DWORD ExpandEnvironmentStringsA(LPCSTR src, LPSTR dst, DWORD size) {
  if (!src) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  const std::string expanded = Expand(src);
  if (dst && size > expanded.size()) std::memcpy(dst, expanded.c_str(), expanded.size() + 1);
  return static_cast<DWORD>(expanded.size() + 1);
}
