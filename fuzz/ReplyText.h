// A module's reply bytes as the wide text the result pump hands a page: each
// byte one character, as the port's bytes are widened on their way in.
#pragma once

#include <string>
#include <string_view>

#include "mfc/cstring.h"

inline CStringW ReplyText(std::string_view bytes) {
  std::wstring out;
  out.reserve(bytes.size());
  for (const char c : bytes) out += static_cast<wchar_t>(static_cast<unsigned char>(c));
  return CStringW(out);
}
