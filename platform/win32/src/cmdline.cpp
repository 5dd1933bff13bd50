/*
 * Splits a command line into arguments and joins arguments into a line, with the two sides kept in
 * step: the splitter undoes what the quoting adds. The program name follows simpler rules both
 * ways, with quotes but no escapes. CommandLineToArgvW packs the split result into one malloc
 * block for LocalFree to release. GetCommandLineW builds the process's own line once, and later
 * calls share it.
 */
#include "win32/cmdline.h"

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <mutex>
#include <new>

#include "command_line_carrier.h"
#include "win32/errors.h"
#include "win32/module.h"
#include "win32/text.h"

namespace win32 {

namespace {

bool IsBlank(wchar_t c) { return c == L' ' || c == L'\t'; }

}  // namespace

std::vector<std::wstring> SplitCommandLine(std::wstring_view line) {
  std::vector<std::wstring> args;
  if (line.empty()) return args;

  // The program: up to the next blank, or between quotes, without escapes.
  std::size_t i = 0;
  std::wstring program;
  if (line[0] == L'"') {
    const std::size_t close = line.find(L'"', 1);
    program = std::wstring(line.substr(1, close == std::wstring_view::npos ? std::wstring_view::npos : close - 1));
    // Text right after the closing quote starts the next argument: "a"b gives a and b. Without a
    // closing quote the program takes the whole rest of the line.
    i = close == std::wstring_view::npos ? line.size() : close + 1;
  } else {
    while (i < line.size() && !IsBlank(line[i])) program.push_back(line[i++]);
  }
  args.push_back(std::move(program));

  for (;;) {
    while (i < line.size() && IsBlank(line[i])) ++i;
    if (i >= line.size()) break;
    std::wstring arg;
    bool quoted = false;
    while (i < line.size() && (quoted || !IsBlank(line[i]))) {
      if (line[i] == L'\\') {
        std::size_t slashes = 0;
        while (i < line.size() && line[i] == L'\\') {
          ++slashes;
          ++i;
        }
        // Backslashes are special only before a quote. Three and a quote give one backslash and a
        // literal quote; two and a quote give one backslash, and the quote is handled on the next
        // pass.
        if (i < line.size() && line[i] == L'"') {
          arg.append(slashes / 2, L'\\');
          if (slashes % 2) {
            arg.push_back(L'"');
            ++i;
          }
          // An even run leaves the quote to open or close a quoted part.
        } else {
          arg.append(slashes, L'\\');
        }
      } else if (line[i] == L'"') {
        // The doubled quote adds one quote and the quoted part goes on, so "a""b" becomes a"b as
        // one argument.
        if (quoted && i + 1 < line.size() && line[i + 1] == L'"') {
          arg.push_back(L'"');  // "" inside quotes
          i += 2;
        } else {
          quoted = !quoted;
          ++i;
        }
      } else {
        arg.push_back(line[i++]);
      }
    }
    args.push_back(std::move(arg));
  }
  return args;
}

std::wstring QuoteCommandLineArgument(std::wstring_view argument) {
  // An empty argument must be quoted, or it would vanish when the line is split.
  if (!argument.empty() && argument.find_first_of(L" \t\n\v\"") == std::wstring_view::npos)
    return std::wstring(argument);
  std::wstring out = L"\"";
  std::size_t slashes = 0;
  for (wchar_t c : argument) {
    if (c == L'\\') {
      ++slashes;
      continue;
    }
    if (c == L'"') {
      // Each backslash before a quote doubles, and the quote is escaped.
      out.append(slashes * 2 + 1, L'\\');
    } else {
      out.append(slashes, L'\\');
    }
    slashes = 0;
    out.push_back(c);
  }
  // Backslashes before the closing quote double too.
  out.append(slashes * 2, L'\\');
  out.push_back(L'"');
  return out;
}

std::wstring BuildCommandLine(const std::vector<std::wstring>& arguments) {
  std::wstring line;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    if (i == 0) {
      std::wstring program;
      // The program is read without escapes, so a quote inside it could not be expressed and is
      // dropped.
      for (wchar_t c : arguments[0])
        if (c != L'"') program.push_back(c);
      const bool quote = program.empty() || program.find_first_of(L" \t") != std::wstring::npos;
      line += quote ? L"\"" + program + L"\"" : program;
    } else {
      line += L' ';
      line += QuoteCommandLineArgument(arguments[i]);
    }
  }
  return line;
}

}  // namespace win32

LPWSTR* CommandLineToArgvW(LPCWSTR cmdLine, int* numArgs) {
  if (!numArgs) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  std::vector<std::wstring> args;
  if (!cmdLine || !*cmdLine) {
    wchar_t path[4096];
    const DWORD n = GetModuleFileNameW(nullptr, path, 4096);
    // With no command line the result is the module's path alone, or an empty text if the path
    // fills the buffer.
    args.emplace_back(path, n < 4096 ? n : 0);
  } else {
    args = win32::SplitCommandLine(cmdLine);
  }

  // One block: the pointer array (ended by a null pointer), then the texts.
  std::size_t chars = 0;
  for (const auto& a : args) chars += a.size() + 1;
  const std::size_t pointers = (args.size() + 1) * sizeof(LPWSTR);
  // The pointers come first, which also keeps the texts after them aligned. One free releases
  // everything.
  auto* block = static_cast<char*>(std::malloc(pointers + chars * sizeof(wchar_t)));
  if (!block) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  auto** argv = reinterpret_cast<LPWSTR*>(block);
  auto* text = reinterpret_cast<wchar_t*>(block + pointers);
  for (std::size_t i = 0; i < args.size(); ++i) {
    argv[i] = text;
    std::memcpy(text, args[i].c_str(), (args[i].size() + 1) * sizeof(wchar_t));
    text += args[i].size() + 1;
  }
  argv[args.size()] = nullptr;
  *numArgs = static_cast<int>(args.size());
  return argv;
}

// Accepts only memory from malloc, such as the block from CommandLineToArgvW.
HLOCAL LocalFree(HLOCAL mem) {
  std::free(mem);
  return nullptr;
}

LPWSTR GetCommandLineW() {
  // Built on the first call and never freed, so the returned pointer stays valid; callers share
  // the same text.
  static std::wstring* line = [] {
    std::vector<std::wstring> args;
    std::ifstream in("/proc/self/cmdline", std::ios::binary);
    const std::string raw((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Each argument ends with a zero. Two zeros in a row yield an empty argument, while the final
    // zero adds none because the loop stops at the end of the data.
    for (std::size_t start = 0; start < raw.size();) {
      std::size_t end = raw.find('\0', start);
      if (end == std::string::npos) end = raw.size();
      args.push_back(win32::Utf8ToWide(std::string_view(raw).substr(start, end - start)));
      start = end + 1;
    }
    return new std::wstring(win32::detail::CommandLineFor(args));
  }();
  return line->data();
}
