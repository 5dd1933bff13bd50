/*
 * Tests a file name against a Windows-style pattern, ignoring case. The pattern becomes a token
 * list, and Matcher then asks recursively whether the tokens from t on match the name from n on.
 * Each answer is remembered per pair, so patterns with several stars don't repeat work.
 */
#include "win32/detail/wildcard.h"

#include <cwctype>
#include <vector>

namespace win32::detail {

namespace {

enum class Kind { kLiteral, kStar, kOne, kDot };

struct Token {
  Kind kind;
  wchar_t ch;
};

std::vector<Token> Tokenize(std::wstring_view pattern) {
  // Makes "*.*" accept names without a dot too.
  if (pattern == L"*.*") pattern = L"*";
  std::vector<Token> tokens;
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    const wchar_t c = pattern[i];
    if (c == L'*') {
      tokens.push_back({Kind::kStar, c});
    } else if (c == L'?') {
      tokens.push_back({Kind::kOne, c});
    } else if (c == L'.' && (i + 1 == pattern.size() || pattern[i + 1] == L'*' || pattern[i + 1] == L'?')) {
      // A dot that ends the pattern or precedes a wildcard may match nothing at the name's end, so
      // "a.*" matches "a".
      tokens.push_back({Kind::kDot, c});
    } else {
      tokens.push_back({Kind::kLiteral, static_cast<wchar_t>(std::towupper(c))});
    }
  }
  return tokens;
}

class Matcher {
 public:
  Matcher(std::vector<Token> tokens, std::wstring_view name)
      : tokens_(std::move(tokens)), name_(name), memo_((tokens_.size() + 1) * (name.size() + 1), kUnknown) {}

  bool Match(std::size_t t, std::size_t n) {
    // The reference survives the recursion because memo_ is never resized.
    char& slot = memo_[t * (name_.size() + 1) + n];
    if (slot == kUnknown) slot = Compute(t, n) ? kYes : kNo;
    return slot == kYes;
  }

 private:
  static constexpr char kUnknown = 0, kYes = 1, kNo = 2;

  bool Compute(std::size_t t, std::size_t n) {
    if (t == tokens_.size()) return n == name_.size();
    const bool atEnd = n == name_.size();
    switch (tokens_[t].kind) {
      case Kind::kStar:
        for (std::size_t k = n; k <= name_.size(); ++k)
          if (Match(t + 1, k)) return true;
        return false;
      case Kind::kOne:
        return (!atEnd && Match(t + 1, n + 1)) || ((atEnd || name_[n] == L'.') && Match(t + 1, n));
      case Kind::kDot:
        return (!atEnd && name_[n] == L'.' && Match(t + 1, n + 1)) || (atEnd && Match(t + 1, n));
      case Kind::kLiteral:
        return !atEnd && static_cast<wchar_t>(std::towupper(name_[n])) == tokens_[t].ch && Match(t + 1, n + 1);
    }
    return false;
  }

  // Must stay declared before memo_, whose initialiser uses its size.
  std::vector<Token> tokens_;
  std::wstring_view name_;
  std::vector<char> memo_;
};

}  // namespace

bool MatchesFilePattern(std::wstring_view pattern, std::wstring_view name) {
  Matcher matcher(Tokenize(pattern), name);
  return matcher.Match(0, 0);
}

}  // namespace win32::detail
