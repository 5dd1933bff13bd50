// Narrow text is UTF-8 (it plays the ANSI code page's role); wide text is wchar_t.
#pragma once

#include <string>
#include <string_view>

#include "win32/types.h"

namespace win32 {

std::string WideToUtf8(std::wstring_view text);
std::wstring Utf8ToWide(std::string_view text);

}  // namespace win32

constexpr UINT CP_ACP = 0;
constexpr UINT CP_OEMCP = 1;
constexpr UINT CP_UTF8 = 65001;

// Windows conversion calls. A zero output size asks for the size needed; a
// source length of -1 means "up to and including the terminating zero".
int MultiByteToWideChar(UINT codePage, DWORD flags, LPCSTR src, int srcLen, LPWSTR dst, int dstLen);
int WideCharToMultiByte(UINT codePage, DWORD flags, LPCWSTR src, int srcLen, LPSTR dst, int dstLen,
                        LPCSTR defaultChar, LPBOOL usedDefault);
