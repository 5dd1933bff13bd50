// Device setup classes and device-interface classes by GUID, and GUIDs as
// text in registry form: "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}", upper case.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "win32/types.h"

// Device setup classes.
inline constexpr GUID GUID_DEVCLASS_PORTS{0x4D36E978, 0xE325, 0x11CE, {0xBF, 0xC1, 0x08, 0x00, 0x2B, 0xE1, 0x03, 0x18}};
inline constexpr GUID GUID_DEVCLASS_NET{0x4D36E972, 0xE325, 0x11CE, {0xBF, 0xC1, 0x08, 0x00, 0x2B, 0xE1, 0x03, 0x18}};
inline constexpr GUID GUID_DEVCLASS_MODEM{0x4D36E96D, 0xE325, 0x11CE, {0xBF, 0xC1, 0x08, 0x00, 0x2B, 0xE1, 0x03, 0x18}};
inline constexpr GUID GUID_DEVCLASS_USB{0x36FC9E60, 0xC465, 0x11CF, {0x80, 0x56, 0x44, 0x45, 0x53, 0x54, 0x00, 0x00}};

// Device-interface classes.
inline constexpr GUID GUID_DEVINTERFACE_COMPORT{
    0x86E0D1E0, 0x8089, 0x11D0, {0x9C, 0xE4, 0x08, 0x00, 0x3E, 0x30, 0x1F, 0x73}};
inline constexpr GUID GUID_DEVINTERFACE_MODEM{
    0x2C7089AA, 0x2E0E, 0x11D1, {0xB1, 0x14, 0x00, 0xC0, 0x4F, 0xC2, 0xAA, 0xE4}};
inline constexpr GUID GUID_DEVINTERFACE_NET{
    0xCAC88484, 0x7515, 0x4C03, {0x82, 0xE6, 0x71, 0xA8, 0x7A, 0xBA, 0xC3, 0x61}};
inline constexpr GUID GUID_DEVINTERFACE_GNSS{
    0x3336E5E4, 0x018A, 0x4669, {0x84, 0xC5, 0xBD, 0x05, 0xF3, 0xBD, 0x36, 0x8B}};
// The interface class under which the module presents its ports (flash, AT,
// logging, ADB, META, GNSS, ...) to the service.
inline constexpr GUID GUID_DEVINTERFACE_MODULE_PORT{
    0x0FBC87D3, 0x225C, 0x4DB1, {0xB3, 0xB8, 0x73, 0xC4, 0x76, 0x63, 0x88, 0x75}};
// The interface class of the module's network adapter that takes the warm and
// cold reset requests.
inline constexpr GUID GUID_DEVINTERFACE_NET_ADAPTER_CONTROL{
    0xC471D7F9, 0xA744, 0x45E8, {0xB3, 0x76, 0xF9, 0xA0, 0x10, 0x93, 0x00, 0x9F}};

namespace win32 {

// "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}", upper case.
std::string FormatGuid(const GUID& guid);
std::wstring FormatGuidW(const GUID& guid);

// Reads a GUID in registry form; letter case is free and the braces may be
// left out. Anything else (other lengths, misplaced dashes, non-hex digits)
// gives nothing.
std::optional<GUID> ParseGuid(std::string_view text);
std::optional<GUID> ParseGuidW(std::wstring_view text);

}  // namespace win32

using OLECHAR = wchar_t;
using LPOLESTR = OLECHAR*;
using LPCOLESTR = const OLECHAR*;
using LPIID = IID*;
using LPCLSID = CLSID*;

constexpr HRESULT CO_E_CLASSSTRING = static_cast<HRESULT>(0x800401F3u);
constexpr HRESULT CO_E_IIDSTRING = static_cast<HRESULT>(0x800401F4u);

// Writes the GUID in registry form with its terminating zero; returns the
// characters written (39) or 0 when `maxChars` is too small.
int StringFromGUID2(REFGUID guid, LPOLESTR text, int maxChars);
// Parse "{...}" (braces required, letter case free) into a GUID. A malformed
// text gives CO_E_IIDSTRING / CO_E_CLASSSTRING and leaves *out zeroed; a null
// argument gives E_INVALIDARG.
HRESULT IIDFromString(LPCOLESTR text, LPIID out);
HRESULT CLSIDFromString(LPCOLESTR text, LPCLSID out);
