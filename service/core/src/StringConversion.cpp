/*
 * Converts between multibyte and wide text in the character encoding of the user's environment.
 * Each conversion puts a locale on the calling thread, walks the input one character at a time
 * with its own shift state, and gives the thread its earlier locale back on return. Bad input does
 * not fail the call: it is replaced and the walk goes on.
 */
#include "service/StringConversion.h"

#include <climits>
#include <clocale>
#include <cstdlib>
#include <cwchar>

#include <locale.h>

namespace {

// The locale the environment names for character types.
std::string DefaultLocaleName() {
  // LC_ALL outranks LC_CTYPE, which outranks LANG; a variable set to an empty string counts as
  // unset.
  for (const char* variable : {"LC_ALL", "LC_CTYPE", "LANG"}) {
    const char* value = std::getenv(variable);
    if (value && *value) return value;
  }
  return {};
}

// The user's default locale, in force on the calling thread only while this
// lives; the thread's earlier locale comes back on every path.
class ThreadLocale {
 public:
  ThreadLocale() {
    std::string name = DefaultLocaleName();
    if (name.empty() || name == "C" || name == "POSIX") name = "C.UTF-8";
    locale_ = ::newlocale(LC_CTYPE_MASK, name.c_str(), static_cast<locale_t>(0));
    if (!locale_) locale_ = ::newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(0));
    if (locale_) previous_ = ::uselocale(locale_);
  }
  ~ThreadLocale() {
    // With no locale made, the thread was never switched. Otherwise the thread must leave the
    // locale before it is freed.
    if (!locale_) return;
    ::uselocale(previous_);
    ::freelocale(locale_);
  }
  ThreadLocale(const ThreadLocale&) = delete;
  ThreadLocale& operator=(const ThreadLocale&) = delete;

 private:
  locale_t locale_ = static_cast<locale_t>(0);
  locale_t previous_ = static_cast<locale_t>(0);
};

}  // namespace

std::wstring NarrowToWide(std::string_view text) {
  const ThreadLocale locale;
  std::wstring out;
  out.reserve(text.size());
  std::mbstate_t state{};
  for (std::size_t at = 0; at < text.size();) {
    wchar_t c = 0;
    const std::size_t used = std::mbrtowc(&c, text.data() + at, text.size() - at, &state);
    // Only one byte is skipped, so good text after a bad byte survives: in UTF-8, 41 FF 42 gives
    // A, U+FFFD, B. A sequence cut off by the end of the text lands here too.
    if (used == static_cast<std::size_t>(-1) || used == static_cast<std::size_t>(-2)) {
      out += L'\xFFFD';
      state = std::mbstate_t{};
      ++at;
    } else {
      out += c;
      at += used == 0 ? 1 : used;  // 0: a NUL byte, kept as a character
    }
  }
  return out;
}

std::string WideToNarrow(std::wstring_view text) {
  const ThreadLocale locale;
  std::string out;
  out.reserve(text.size());
  std::mbstate_t state{};
  char bytes[MB_LEN_MAX];
  for (wchar_t c : text) {
    const std::size_t made = std::wcrtomb(bytes, c, &state);
    if (made == static_cast<std::size_t>(-1)) {
      out += '?';
      state = std::mbstate_t{};
    } else {
      out.append(bytes, made);
    }
  }
  return out;
}
