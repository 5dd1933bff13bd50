// URL download: URLDownloadToFileW over HTTP and HTTPS (libcurl). A GET that
// follows redirects and writes the body under a temporary name beside the
// target, renamed onto it only when the transfer is complete and the status
// is below 400, so a failed download never leaves a file (and a link at the
// target is replaced, never written through). Bounded: 10 s to connect, 15 s
// in all. The host's network facts apply (win32/host_network.h): offline,
// every download fails at once; a route sends a host's downloads elsewhere.
// No status callback is taken.
#pragma once

#include "win32/errors.h"
#include "win32/types.h"

class IUnknown;
class IBindStatusCallback;

// The URL moniker family of results.
constexpr HRESULT INET_E_INVALID_URL = static_cast<HRESULT>(0x800C0002u);
constexpr HRESULT INET_E_NO_SESSION = static_cast<HRESULT>(0x800C0003u);
constexpr HRESULT INET_E_CANNOT_CONNECT = static_cast<HRESULT>(0x800C0004u);
constexpr HRESULT INET_E_RESOURCE_NOT_FOUND = static_cast<HRESULT>(0x800C0005u);
constexpr HRESULT INET_E_OBJECT_NOT_FOUND = static_cast<HRESULT>(0x800C0006u);
constexpr HRESULT INET_E_DATA_NOT_AVAILABLE = static_cast<HRESULT>(0x800C0007u);
constexpr HRESULT INET_E_DOWNLOAD_FAILURE = static_cast<HRESULT>(0x800C0008u);
constexpr HRESULT INET_E_CONNECTION_TIMEOUT = static_cast<HRESULT>(0x800C000Bu);
constexpr HRESULT INET_E_UNKNOWN_PROTOCOL = static_cast<HRESULT>(0x800C000Du);

HRESULT URLDownloadToFileW(IUnknown* caller, LPCWSTR url, LPCWSTR fileName, DWORD reserved,
                           IBindStatusCallback* callback);
