// The two checks after power-up, for stress tests: the Mobile Broadband
// adapter's presence and a ping. Both use the stress-test-check slot. A check
// started before host logging exists has no stop event: it pauses on the
// process-wide wake of the start-up checks instead, which the stops set.
#include <cstdio>

#include "ScenarioRun.h"
#include "service/DeviceMonitor.h"
#include "service/EventRecorder.h"
#include "service/NoFollowOpen.h"
#include "service/ScenarioDetectors.h"
#include "service/ServiceLog.h"
#include "service/ServiceSettings.h"
#include "win32/cmdline.h"
#include "win32/file_io.h"
#include "win32/files.h"
#include "win32/handles.h"
#include "win32/host.h"
#include "win32/process.h"
#include "win32/sync.h"

// Longest time the ping process may run before RunPing terminates it.
std::atomic<DWORD> g_pingRunBoundMs{30000};

namespace {

// Decided by what the run was given at its start, not by whether its slot has an event now.
StopWait StartupWait(const ScenarioRun& run, DWORD ms) {
  return run.stopEvent ? WaitForStop(run, ms) : PauseForWake(run, ms);
}

// Runs ping with the link as one argument, its output into `output` (made
// anew); false when it could not run or ran out of its bound (then it is
// ended: it is the service's own process).
bool RunPing(const std::wstring& link, const std::wstring& output) {
  // The result is ignored because the file may not exist yet. If an old file cannot be removed,
  // CREATE_NEW fails and RunPing returns false, so old output is not read as new.
  DeleteFileW(output.c_str());
  HANDLE out = CreateFileW(output.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_NEW,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
  if (out == INVALID_HANDLE_VALUE) return false;
  // Not const, because CreateProcessW may write into the command-line buffer.
  std::wstring line = win32::BuildCommandLine({L"ping", L"-c1", L"-s1", link, L"-n", L"2"});
  STARTUPINFOW si{};
  si.cb = sizeof(si);
  si.dwFlags = STARTF_USESTDHANDLES;
  si.hStdOutput = out;
  PROCESS_INFORMATION pi{};
  const BOOL started =
      CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE, CREATE_NO_WINDOW, nullptr, nullptr, &si, &pi);
  CloseHandle(out);
  if (!started) return false;
  bool ended = WaitForSingleObject(pi.hProcess, g_pingRunBoundMs) == WAIT_OBJECT_0;
  if (!ended) {
    TerminateProcess(pi.hProcess, 1);
    // TerminateProcess only starts the ending; this wait makes sure the process is gone before its
    // handles are closed and the caller goes on.
    WaitForSingleObject(pi.hProcess, INFINITE);
  }
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  return ended;
}

bool ReadPingOutput(const std::wstring& path, std::string* text) {
  std::FILE* f = FopenNoFollow(win32::host::ToNative(path), "rb");
  if (!f) return false;
  // Sized to the maximum first and then cut to the bytes read, so output past the limit is ignored
  // and an empty file gives an empty text with true.
  text->resize(kPingOutputMaxBytes);
  text->resize(std::fread(text->data(), 1, kPingOutputMaxBytes, f));
  std::fclose(f);
  return true;
}

}  // namespace

// The first test that refuses the link sets the reason; on success the reason is left as it was. A
// link of 255 characters passes the length test, one of 256 does not.
bool PingLinkAcceptable(const std::wstring& link, std::string* why) {
  if (link.empty()) {
    *why = "empty";
    return false;
  }
  if (link[0] == L'-' || link[0] == L'/') {
    *why = "it would be read as an option";
    return false;
  }
  if (link.size() > 255) {
    *why = "longer than 255 characters";
    return false;
  }
  for (wchar_t c : link) {
    if (c < 0x20 || c == 0x7F) {
      *why = "it holds a control character";
      return false;
    }
  }
  return true;
}

// For log and history lines only, while RunPing gets the raw link. A newline becomes the four
// characters \x0A, so it cannot split a log line in two.
std::wstring EscapedPingLink(const std::wstring& link) {
  std::wstring out;
  for (wchar_t c : link) {
    if (c >= 0x20 && c != 0x7F) {
      out += c;
    } else {
      wchar_t hex[8];
      std::swprintf(hex, 8, L"\\x%02X", static_cast<unsigned>(c));
      out += hex;
    }
  }
  return out;
}

// One reply is enough: ping is asked for 2 echoes, and "Received = 1" already counts as success,
// while "Received = 0" does not match.
bool PingOutputSucceeded(const std::string& output) {
  // A line holding either text; the search spans lines only where a line
  // itself holds it.
  for (std::size_t begin = 0; begin < output.size();) {
    std::size_t end = output.find('\n', begin);
    if (end == std::string::npos) end = output.size();
    const std::string_view line(output.data() + begin, end - begin);
    if (line.find("Received = 2") != std::string_view::npos || line.find("Received = 1") != std::string_view::npos)
      return true;
    begin = end + 1;
  }
  return false;
}

void MBIMDetectThread(const ScenarioRun& run) {
  constexpr const char* name = "MBIMDetectThread";
  const int seconds = g_settings.CheckPowerTimer;
  VyxLog("%s -> Timer started\n", name);
  VyxLog("%s: Detect MBIM interface after: %ds\n", name, seconds);
  // Only a stop ends the check early; a failed wait goes on to the lookup as if the time were up.
  if (StartupWait(run, ScenarioSecondsToMs(seconds)) == StopWait::kStopped) {
    run.Clear();
    VyxLog("%s <-- Timer stop\n", name);
    return;
  }
  wchar_t path[260];
  const bool present = DeviceMonitor::SetDeviceInterfaceId(path, kNetInterfaceClass,
                                                           g_settings.Text(&SettingsTexts::m_NetAdapter).c_str(),
                                                           0) == 1;
  if (present) {
    VyxLog("%s <- MBIM device is available\n", name);
  } else {
    WriteHistoryLine("***** Detected MBIM device Timeout...\n");
    VyxLog("%s: Detected MBIM device Timeout...\n", name);
    StartConditionalSaveThread(kScenarioMbimTimeout);
  }
  run.Clear();
  VyxLog("%s <- Timer stop\n", name);
}

void PingDetectThread(const ScenarioRun& run) {
  constexpr const char* name = "PingDetectThread";
  const int seconds = g_settings.CheckPowerTimer;
  // Read once before the delay, so a change of the setting during the wait does not affect this
  // run.
  const std::wstring link = g_settings.Text(&SettingsTexts::PingDetectLink);
  const std::wstring shown = EscapedPingLink(link);
  VyxLog("%s -> Timer started\n", name);
  VyxLog("%s: start ping %ls, delay %ds\n", name, shown.c_str(), seconds);
  if (StartupWait(run, ScenarioSecondsToMs(seconds)) == StopWait::kStopped) {
    run.Clear();
    VyxLog("%s <-- Timer stop\n", name);
    return;
  }
  const std::wstring output = PingOutputPath();
  // The logged text looks like a shell command, but RunPing starts ping directly and hands it the
  // output file as its standard output.
  VyxLog("%s: Start ping: %ls\n", name, (L"ping -c1 -s1 " + shown + L" -n 2 > \"" + output + L"\"").c_str());
  // Stays false for a refused link, a ping that did not run to its end, unreadable output or no
  // reply, so each of these leads to the same history line and save.
  bool ok = false;
  std::string why;
  if (!PingLinkAcceptable(link, &why)) {
    VyxLog("%s: ping target not used (%s): %ls\n", name, why.c_str(), shown.c_str());
  } else if (!RunPing(link, output)) {
    VyxLog("%s: ping did not run to its end\n", name);
  } else {
    std::string text;
    ok = ReadPingOutput(output, &text) && PingOutputSucceeded(text);
  }
  if (ok) {
    VyxLog("%s: ping %ls OK\n", name, shown.c_str());
  } else {
    WriteHistoryLine("***** Detected PING %ls FAILED...\n", shown.c_str());
    VyxLog("%s: Detected PING %ls FAILED...\n", name, shown.c_str());
    StartConditionalSaveThread(kScenarioPingFailed);
  }
  run.Clear();
  VyxLog("%s <- Timer stop\n", name);
}
