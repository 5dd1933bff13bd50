// The detectors' fixed times and the ping check's pieces. The times are
// atomics so that the tests can shorten them.
#pragma once

#include <atomic>
#include <string>

#include "win32/types.h"

// The core-dump and yellow-bang wait (5000 ms).
extern std::atomic<DWORD> g_fixedDetectorWaitMs;
// One cycle of the no-internet-access monitor (20000 ms).
extern std::atomic<DWORD> g_niaCycleMs;
// How long a ping run may take before it is ended (30000 ms).
extern std::atomic<DWORD> g_pingRunBoundMs;

// The connectivity-test download of the no-internet-access monitor.
inline constexpr const wchar_t* kConnectivityTestUrl = L"http://connectivity-check.arven.com/connecttest.txt";

// Whether a ping target may be handed to ping: not empty, not read as an
// option (a leading "-" or "/"), no control character, at most 255
// characters. `why` gets the reason otherwise.
bool PingLinkAcceptable(const std::wstring& link, std::string* why);
// The link for log and recorder lines: control characters escaped, so that
// no link can forge a line.
std::wstring EscapedPingLink(const std::wstring& link);
// Whether ping output (read within its bound) tells of at least one reply of
// the two echoes: some line holds "Received = 2" or "Received = 1".
bool PingOutputSucceeded(const std::string& output);
// The bound on how much of ping.txt is read.
inline constexpr std::size_t kPingOutputMaxBytes = 64 * 1024;

// The files of the detectors in the install folder.
std::wstring ConnectTestPath();
std::wstring PingOutputPath();
