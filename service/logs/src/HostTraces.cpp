/*
 * Drives the host-side traces that run through command-line tools: netsh tracing, the export of
 * the Windows event logs with its periodic monitor, and the Wpr geolocation recording. It also
 * copies the service log and the crash dumps into the log root. Log paths pass LogPathUsable
 * before commands are built on them. The netsh start and stop publish the ids of their running
 * commands, so that either can end a run that has not returned. The monitor's handles are shared
 * under g_monitorLock, and g_exportLock keeps exports from overlapping.
 */
#include "logs/HostTraces.h"

#include <cwctype>
#include <fstream>
#include <iterator>
#include <mutex>
#include <vector>

#include "logs/CommandRunner.h"
#include "logs/LogPath.h"
#include "logs/PackThreads.h"
#include "logs/StoreFolders.h"
#include "service/InstallDir.h"
#include "service/LinkFreePath.h"
#include "service/RequestChannel.h"
#include "service/ServiceLog.h"
#include "service/ServiceSettings.h"
#include "win32/errors.h"
#include "win32/file_io.h"
#include "win32/files.h"
#include "win32/handles.h"
#include "win32/host.h"
#include "win32/process.h"
#include "win32/sync.h"
#include "win32/systime.h"
#include "win32/text.h"
#include "win32/threads.h"

// The pause after a round, not the length of one: an export that takes 5 s makes a round of about
// 35 s.
DWORD g_eventMonitorPeriodMs = 30000;

namespace {

// The refusal text in AcceptNetshCommandText spells this number out, so the two change together.
constexpr std::size_t kMaxNetshText = 4095;

// The service's own netsh runs that may still run: the start's run (the
// interpreter or netsh itself) and the stop's interpreter.
std::atomic<DWORD> g_netshStartPid{0};
// 0 means that no run is in progress. The slots are atomic because the start and the stop run on
// different threads.
std::atomic<DWORD> g_netshStopPid{0};

// The monitor and a direct export write the same three files, so only one export runs at a time.
std::mutex g_exportLock;

// Guards the two handles below, which start, signal and release all use.
std::mutex g_monitorLock;
HANDLE g_monitorThread = nullptr;
HANDLE g_monitorStopEvent = nullptr;

std::wstring Quoted(const std::wstring& path) { return L"\"" + path + L"\""; }

// Lies under the store base and not in the folder of one run, so a later start finds the marker
// files of an earlier one.
std::wstring NetshDir() { return GetStoreBase() + L"Netsh"; }

bool FolderUsable(const std::wstring& folder) {
  const DWORD a = GetFileAttributesW(folder.c_str());
  // A plain file of that name does not count as the folder.
  return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
}

void AppendText(const std::wstring& file, const std::wstring& text) {
  std::string why;
  // A failed write is logged and otherwise ignored, so a missing transcript line does not keep the
  // trace from starting.
  if (!AppendWithoutLinks(file, win32::WideToUtf8(text), &why))
    VyxLog("%s: %ls not written (%s)\n", "NetshStart", file.c_str(), why.c_str());
}

// Ends the service's netsh runs that still run, appending taskkill's
// report to `transcript`.
void KillOwnNetshRuns(const std::wstring& transcript) {
  for (std::atomic<DWORD>* slot : {&g_netshStartPid, &g_netshStopPid}) {
    const DWORD pid = slot->load();
    if (pid == 0) continue;
    // /T ends the child processes too: for a run made by RunCommand the stored id is that of the
    // interpreter, and netsh is its child.
    RunCommand(L"taskkill /F /T /PID " + std::to_wstring(pid) + L" >> " + Quoted(transcript));
  }
}

bool ReadWholeFile(const std::wstring& path, std::wstring* text) {
  // Binary mode leaves the line ends as they are; AcceptNetshCommandText strips the trailing ones.
  std::ifstream in(win32::host::ToNative(path), std::ios::binary);
  if (!in) return false;
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  *text = win32::Utf8ToWide(bytes);
  return true;
}

// Runs netsh with the command file's arguments, its output appended to
// `transcript` by the service itself.
void RunNetshArguments(const std::wstring& arguments, const std::wstring& transcript) {
  HANDLE out = CreateFileW(transcript.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                           OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  STARTUPINFOW si{};
  si.cb = sizeof si;
  si.dwFlags = STARTF_USESTDHANDLES;
  si.hStdOutput = out == INVALID_HANDLE_VALUE ? nullptr : out;
  si.hStdError = si.hStdOutput;
  std::vector<wchar_t> line(arguments.begin(), arguments.end());
  line.push_back(0);
  PROCESS_INFORMATION pi{};
  if (CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &si, &pi)) {
    // Published for the length of the wait, which has no limit of its own: when NetshStop kills
    // this id, the wait returns.
    g_netshStartPid = pi.dwProcessId;
    WaitForSingleObject(pi.hProcess, INFINITE);
    g_netshStartPid = 0;
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
  } else {
    VyxLog("%s: netsh could not be started: %u\n", "NetshStart", static_cast<unsigned>(GetLastError()));
  }
  if (out != INVALID_HANDLE_VALUE) CloseHandle(out);
}

// The caller holds g_exportLock. One unusable path among the three skips the whole export.
void ExportLocked() {
  const std::wstring root = GetLogRoot();
  if (!LogPathUsable("ExportWindowsEventLogs",
                     {root + L"\\Windows-WWAN_SVC-Events.evtx", root + L"\\Windows-System-Events.evtx",
                      root + L"\\Windows-Application-Events.evtx"}))
    return;
  // With -ow each export replaces the file of the round before, so the log root holds one file per
  // event log.
  RunCommand(L"wevtutil.exe epl Microsoft-Windows-WWAN-SVC-Events/Operational " +
             Quoted(root + L"\\Windows-WWAN_SVC-Events.evtx") + L" -ow");
  RunCommand(L"wevtutil.exe epl system " + Quoted(root + L"\\Windows-System-Events.evtx") + L" -ow");
  RunCommand(L"wevtutil.exe epl Application " + Quoted(root + L"\\Windows-Application-Events.evtx") + L" -ow");
}

// Does not look at the WindowsEvents setting; both callers test it first.
void ExportAlways() {
  std::lock_guard<std::mutex> lock(g_exportLock);
  ExportLocked();
}

// With the monitor lock held: forgets a monitor whose thread has ended.
void ReapEndedMonitor() {
  // A wait of 0 only polls. The stop event is closed only once the thread has ended, because the
  // thread waits on it.
  if (g_monitorThread && WaitForSingleObject(g_monitorThread, 0) == WAIT_OBJECT_0) {
    CloseHandle(g_monitorThread);
    g_monitorThread = nullptr;
    if (g_monitorStopEvent) CloseHandle(g_monitorStopEvent);
    g_monitorStopEvent = nullptr;
  }
}

}  // namespace

// Returns the text to run, without its byte order mark and trailing line ends. An empty result
// means refused, with the reason in `why` when that is not null.
std::wstring AcceptNetshCommandText(std::wstring text, std::string* why) {
  while (!text.empty() && (text.back() == L'\n' || text.back() == L'\r')) text.pop_back();
  if (!text.empty() && text.front() == 0xFEFF) text.erase(0, 1);
  auto refuse = [&](const char* reason) {
    if (why) *why = reason;
    return std::wstring();
  };
  if (text.empty()) return refuse("it is empty");
  // Trailing line ends are gone by now, so one found here separates two lines.
  if (text.find_first_of(L"\r\n") != std::wstring::npos) return refuse("it spans several lines");
  if (text.size() > kMaxNetshText) return refuse("it is longer than 4095 characters");
  // The prefix has 17 characters and is compared without regard to case. "NETSH Trace Start x"
  // passes, while "netsh trace started" fails because the character at index 17 is no white space.
  std::wstring lower = text.substr(0, 17);
  for (auto& c : lower) c = static_cast<wchar_t>(std::towlower(c));
  if (lower != L"netsh trace start" || (text.size() > 17 && !std::iswspace(text[17])))
    return refuse("it does not begin with \"netsh trace start\"");
  for (wchar_t c : text)
    if (c < 0x20 && c != L'\t') return refuse("it holds a control character");
  return text;
}

// Returns 0 when the setting is off or a path is not usable, otherwise 1, also when netsh itself
// reported an error.
DWORD NetshStart(LPVOID) {
  constexpr const char* name = "NetshStart";
  if (g_settings.NetshTrc != 1) return 0;
  const std::wstring cmdFile = InstallDir() + L"\\WPR\\NetshCmd.txt";
  const std::wstring dir = NetshDir();
  const std::wstring startFile = dir + L"\\netsh_start.txt";
  const std::wstring stopFile = dir + L"\\netsh_stop.txt";
  const std::wstring traceFile = dir + L"\\netsh_mbn.etl";
  if (!LogPathUsable(name, {startFile, stopFile, traceFile})) return 0;
  VyxLog("%s: checking Netsh start file: %ls\n", name, startFile.c_str());
  if (PathExists(startFile.c_str())) {
    VyxLog("%s: Netsh start file exist, checking stop file: %ls\n", name, stopFile.c_str());
    // A start file without a stop file means that a trace was begun and no NetshStop has followed.
    // The built-in trace is persistent and goes on after a reboot, so it is left running.
    if (!PathExists(stopFile.c_str())) {
      VyxLog("%s: Netsh stop file not exist, last time reboot not stop netsh, no need start...\n", name);
      VyxLog("%s -> OK\n", name);
      return 1;
    }
  }
  VyxLog("%s: Netsh folder not exist, start netsh...\n", name);
  if (!FolderUsable(dir)) RunCommand(L"mkdir " + Quoted(dir));

  std::wstring text;
  std::wstring arguments;
  if (!ReadWholeFile(cmdFile, &text)) {
    VyxLog("%s: ERROR: %ls open FAILED\n", name, cmdFile.c_str());
    VyxLog("%s: Netsh cmd will use default as open file FAILED\n", name);
  } else {
    std::string why;
    arguments = AcceptNetshCommandText(text, &why);
    if (arguments.empty())
      VyxLog("%s: %ls refused (%s), the built-in command is used\n", name, cmdFile.c_str(), why.c_str());
  }
  const std::wstring redirect = L" >> " + Quoted(startFile);
  std::wstring command;
  // Empty both when the file could not be read and when its text was refused; either way the
  // built-in command is used.
  if (arguments.empty()) {
    command = L"netsh trace start wwan_dbg,wireless_dbg,mbn persistent=yes overwrite=yes maxsize=512M tracefile=" +
              Quoted(traceFile) + redirect;
  } else {
    // The service adds the trace file itself, so that the trace lands in the folder checked above.
    arguments += L" tracefile=" + Quoted(traceFile);
  }

  VyxLog("%s: Clean previous netsh command...\n", name);
  // The single > begins a new transcript; the later steps append with >>.
  RunCommand(L"echo %time% %date% > " + Quoted(startFile));
  // Ends a trace session that is still open, since netsh does not start a second one beside it.
  RunCommand(L"netsh trace stop" + redirect);
  RunCommand(L"echo %time% %date%" + redirect);
  KillOwnNetshRuns(startFile);
  RunCommand(L"echo %time% %date%" + redirect);
  if (arguments.empty()) {
    RunCommand(L"echo " + command + redirect);
    VyxLog("%s: %ls\n", name, command.c_str());
    // The id is published while this runs, so that NetshStop can end a start that hangs.
    RunCommand(command, &g_netshStartPid);
  } else {
    // The command file's text never reaches the interpreter: the service
    // writes the echo line and netsh's output itself.
    AppendText(startFile, arguments + redirect + L" \r\n");
    VyxLog("%s: %ls\n", name, arguments.c_str());
    RunNetshArguments(arguments, startFile);
  }
  RunCommand(L"echo %time% %date%" + redirect);
  VyxLog("%s -> OK\n", name);
  return 1;
}

// Meant to run on its own thread, since its commands have no time limit.
DWORD NetshStop(LPVOID) {
  constexpr const char* name = "NetshStop";
  if (g_settings.NetshTrc != 1) return 0;
  const std::wstring dir = NetshDir();
  const std::wstring startFile = dir + L"\\netsh_start.txt";
  const std::wstring stopFile = dir + L"\\netsh_stop.txt";
  if (!LogPathUsable(name, {startFile, stopFile})) return 0;
  // Creates the marker that NetshStart looks for, before anything that might take long.
  RunCommand(L"echo %time% %date% > " + Quoted(stopFile));
  VyxLog("%s: begin\n", name);
  VyxLog("%s: Kill netsh.exe before execute netsh trace stop\n", name);
  // The report goes to the start transcript, where the commands of the start were logged. The
  // trace stop follows only after a hanging start has been dealt with.
  KillOwnNetshRuns(startFile);
  RunCommand(L"netsh trace stop >> " + Quoted(stopFile), &g_netshStopPid);
  RunCommand(L"echo %time% %date% >> " + Quoted(stopFile));
  VyxLog("%s: end\n", name);
  return 1;
}

DWORD WindowsEventsStart(LPVOID) {
  if (g_settings.WindowsEvents != 1) return 0;
  std::lock_guard<std::mutex> lock(g_monitorLock);
  ReapEndedMonitor();
  if (g_monitorThread) return 1;  // one monitor per logging run
  // Auto-reset: a set made during an export is remembered until the monitor's next wait, which
  // uses it up. An event left without a thread is reused.
  if (!g_monitorStopEvent) g_monitorStopEvent = CreateEventW(nullptr, FALSE, FALSE, nullptr);
  g_monitorThread = CreateThread(nullptr, 0, MonitorWindowsEventThread, g_monitorStopEvent, 0, nullptr);
  if (!g_monitorThread) VyxLog("%s: MonitorWindowsEventThread thread create FAILED\n", "WindowsEventsStart");
  Sleep(10);
  return 1;
}

DWORD MonitorWindowsEventThread(LPVOID stopEvent) {
  VyxLog("Thread: %s -> Started\n", "MonitorWindowsEventThread");
  // The first export happens at once, and the setting is read again before each round, so the loop
  // also ends when logging is switched off.
  while (g_settings.isServiceLogging == 1) {
    if (g_settings.WindowsEvents == 1) ExportAlways();
    CopyServiceLogToLogRoot();
    // Anything but a timeout ends the loop, a failed wait included, so a bad handle cannot make it
    // spin without a pause.
    if (WaitForSingleObject(static_cast<HANDLE>(stopEvent), g_eventMonitorPeriodMs) != WAIT_TIMEOUT) break;
  }
  VyxLog("Thread: %s <- Exit\n", "MonitorWindowsEventThread");
  return 0;
}

// The handle returned still belongs to this code: the caller may wait on it but leaves the closing
// to ReleaseWindowsEventMonitor. Null when there is no monitor.
HANDLE SignalWindowsEventMonitor() {
  std::lock_guard<std::mutex> lock(g_monitorLock);
  if (g_monitorStopEvent) SetEvent(g_monitorStopEvent);
  return g_monitorThread;
}

// Called after the wait for the monitor. If the thread still runs, nothing is closed, and a later
// call or the next WindowsEventsStart clears it up.
void ReleaseWindowsEventMonitor() {
  std::lock_guard<std::mutex> lock(g_monitorLock);
  ReapEndedMonitor();
  // Covers an event whose thread could not be created.
  if (!g_monitorThread && g_monitorStopEvent) {
    CloseHandle(g_monitorStopEvent);
    g_monitorStopEvent = nullptr;
  }
}

void ExportWindowsEventLogs() {
  if (g_settings.WindowsEvents != 1) return;
  // Waits for an export of the monitor that is under way and then runs its own, so the files are
  // as new as this call.
  ExportAlways();
}

DWORD GeoTraceStart(LPVOID) {
  if (g_settings.GeolocationTrace != 1) return 0;
  if (!LogPathUsable("GeoTraceStart", {GetLogRoot() + L"\\Geolocation.etl"})) return 0;
  // The recording's temporary files go to the log root; Geolocation.etl itself is written by the
  // stop.
  RunCommand(L"Wpr -start " + Quoted(InstallDir() + L"\\WPR\\Geolocation.wprp") + L" -filemode -recordtempto " +
             Quoted(GetLogRoot()));
  VyxLog("%s -> OK\n", "GeoTraceStart");
  return 1;
}

// Does not test the GeolocationTrace setting; the stop sequence does so before it calls.
void GeoTraceStop(bool joined) {
  const std::wstring file = GetLogRoot() + L"\\Geolocation.etl";
  if (!LogPathUsable("GeoTraceStop", {file})) return;
  RunCommand(L"Wpr -stop " + Quoted(file));
  // RunCommand has waited for Wpr, so packing begins only after the stop command has ended.
  if (g_settings.AutoCompress == 1) StartPackThread({{file, L"Geolocation", 30000, 0}}, joined);
}

void CopyServiceLogToLogRoot() {
  if (!LogPathUsable("CopyServiceLogToLogRoot", {GetLogRoot()})) return;
  // The trailing backslash marks the target as a folder, and /y overwrites an earlier copy without
  // a question that nobody could answer.
  RunCommand(L"copy /y " + Quoted(g_serviceLogFile) + L" " + Quoted(GetLogRoot() + L"\\"));
}

void CopyCrashDumpFolder() {
  if (!LogPathUsable("CopyCrashDumpFolder", {GetLogRoot() + L"\\CrashDump"})) return;
  // The trailing backslash keeps xcopy from asking whether a missing target is a file or a folder;
  // /E takes subfolders along, empty ones too.
  RunCommand(L"xcopy /Y /E \"C:\\CrashDump\" " + Quoted(GetLogRoot() + L"\\CrashDump\\"));
}
