/*
 * Starts and stops the modem trace, sends the modem its clock and trace level over MBIM, and has
 * the trace files packed after a stop. A start with the logging port present makes the start
 * thread; without the port it asks the modem to enable it and returns, and the port's arrival
 * leads to another start. The component lock ties together the thread handle, its id and the
 * generation number. Queued starts run one after another on a worker thread, and other parts of
 * the service reach all this through hooks.
 */
#include "logs/ModemTraceComponent.h"

#include <condition_variable>
#include <deque>
#include <mutex>

#include "logs/HostLogging.h"
#include "logs/LogFiles.h"
#include "logs/MdLoggingPort.h"
#include "service/DeviceTable.h"
#include "service/ExtensionCommands.h"
#include "service/MbnClient.h"
#include "service/PowerState.h"
#include "service/RequestChannel.h"
#include "service/ServiceHooks.h"
#include "service/ServiceLog.h"
#include "service/ServiceSettings.h"
#include "win32/errors.h"
#include "win32/files.h"
#include "win32/handles.h"
#include "win32/sync.h"
#include "win32/systime.h"
#include "win32/threads.h"

std::atomic<bool> g_bModemTraceRunning{false};
// Remembers that a start had the port enabled by command, so that a stop sends the port-off
// command just for a port switched on this way.
std::atomic<bool> g_bMdLoggingPortEnabled{false};

namespace {

constexpr int kNetAdapterRow = 1;
constexpr int kMdLoggingRow = 3;
constexpr std::uint32_t kMdLoggingPortBit = 2;

// Never destroyed: a late thread may use them during the exit.
std::mutex& g_componentLock = *new std::mutex;
// Stays set after the start thread has returned, until a stop takes it. The handle, not the life
// of the thread, is what keeps a second start out.
HANDLE g_hModemTraceThread = nullptr;
DWORD g_dwModemTraceThreadId = 0;
// Each stop begins a new generation; a start thread marks the trace running
// only while the generation it was started in is current.
std::uintptr_t g_generation = 1;

// The worker of the queued starts.
std::mutex& g_queueLock = *new std::mutex;
std::condition_variable& g_queueIdle = *new std::condition_variable;
// Counts starts that are asked for and not yet finished, the one in progress included. This count
// and the worker flag are guarded by g_queueLock.
int g_queued = 0;
bool g_workerRunning = false;

bool Present(int row) { return g_monitoredDevices[row].DeviceState == 1; }
// A pending port switch counts as success, because the port's later arrival brings the next start.
bool Accepted(HRESULT hr) { return hr == S_OK || hr == kPortSwitchPending; }

// The lock is released during a start, so others can queue meanwhile. The last look at the count
// and the clearing of the flag happen under one hold of the lock: a new request is either seen by
// this worker or finds the flag cleared and makes a new one.
DWORD QueueWorker(LPVOID) {
  std::unique_lock<std::mutex> lock(g_queueLock);
  while (g_queued > 0) {
    lock.unlock();
    ModemTraceComponent::StartThreadModemTrace();
    lock.lock();
    --g_queued;
  }
  g_workerRunning = false;
  g_queueIdle.notify_all();
  return 0;
}

// An empty name, as before a first trace, is treated like a missing file. Type 0 keeps the trace
// file beside its archive, and the tool gets 150 seconds for each run.
void CompressIfThere(const std::wstring& file, const std::wstring& archive, const char* name) {
  if (!file.empty() && PathFileExistsW(file.c_str())) {
    LogFiles::CompressFolderFiles(file, archive, 150000, 0);
    return;
  }
  VyxLog("%s: File: %ls not exist.\n", name, file.c_str());
}

// Connects on demand and returns 0 when the interface is usable, otherwise the connection's error
// for the caller to pass on. A failed attempt is followed by a disconnect, so that no half-made
// connection is left for the next one.
std::uint32_t Connected(const char* name) {
  if (bInterfaceConnected) return 0;
  const HRESULT hr = ConnectMBIMInterface();
  if (hr == S_OK) return 0;
  VyxLog("%s: ConnectMBIMInterface FAILED with 0x%X\n", name, static_cast<unsigned>(hr));
  DisconnectInterface();
  return static_cast<std::uint32_t>(hr);
}

}  // namespace

// Returns a reference to one static object, so replacing either function changes it for all later
// starts and stops.
TracePortLinks& TraceMbim() {
  static TracePortLinks links{[] { return ConnectMBIMInterfaceOnce(); },
                              [](std::uint32_t port, std::uint32_t status) {
                                return ARVEN_TRCSVC_MBIM_Extension(port, status);
                              }};
  return links;
}

// Needs both settings at 1. From the lock onwards the MBIM calls, the folder and the thread
// creation happen in one hold, so a stop that arrives meanwhile waits for the outcome.
void ModemTraceComponent::StartThreadModemTrace() {
  constexpr const char* kName = "ModemTraceComponent::StartThreadModemTrace";
  const ServiceSettings& s = g_settings;
  if (s.isServiceLogging != 1 || s.ModemTrace != 1) {
    VyxLog("%s: not start modem trace, m_isServiceLogging: %d, m_modemTrace: %d\n", kName,
           static_cast<int>(s.isServiceLogging), static_cast<int>(s.ModemTrace));
    return;
  }
  // Overlapping calls start one thread: a thread that was made but has not
  // yet marked the trace running counts as running.
  std::lock_guard<std::mutex> lock(g_componentLock);
  if (g_bModemTraceRunning || g_hModemTraceThread) {
    VyxLog("%s: Modem trace thread already started, find previous threadID: %u\n", kName,
           static_cast<unsigned>(g_dwModemTraceThreadId));
    return;
  }
  // Without the port this call can do no more than ask for it, which takes the network adapter and
  // an MBIM connection. It returns without a thread even when the modem accepts.
  if (!Present(kMdLoggingRow)) {
    VyxLog("%s: MD_LOGGING_PORT is NOT available\n", kName);
    if (!Present(kNetAdapterRow)) {
      VyxLog("%s: ARVEN_WWAN_Q7Z_NETADAPTER is NOT available\n", kName);
      return;
    }
    VyxLog("%s: ARVEN_WWAN_Q7Z_NETADAPTER is available\n", kName);
    if (!TraceMbim().ConnectOnce()) {
      VyxLog("%s: MBIM INTERFACE is not available\n", kName);
      return;
    }
    VyxLog("%s: Send MBIM command to enable MD_LOGGING_PORT\n", kName);
    if (Accepted(TraceMbim().TracePort(kMdLoggingPortBit, 1))) {
      g_bMdLoggingPortEnabled = true;
      VyxLog("%s: Send MBIM command to enable MD_LOGGING_PORT OK, MD log port arrival will trigger this function "
             "again.\n",
             kName);
    } else {
      VyxLog("%s: Send MBIM command to enable MD_LOGGING_PORT FAIL, not start MD trace thread.\n", kName);
    }
    return;
  }
  // The flag is set after success alone, so a failed creation is tried again by the next start.
  if (!g_bStoreFolderCreated) {
    VyxLog("%s: Log folder is not create, create Modem trace folder\n", kName);
    if (!CreateModemTraceFolder()) {
      VyxLog("%s: CreateModemTraceFolder FAILED\n", kName);
      return;
    }
    g_bStoreFolderCreated = true;
  }
  VyxLog("%s: Create modem trace thread\n", kName);
  DWORD id = 0;
  // The generation travels by value inside the pointer argument and is not an address. The new
  // thread first waits for g_componentLock, held here, so its handle and id are stored before it
  // can mark the trace running.
  HANDLE t = CreateThread(nullptr, 0, VyxModemTraceStartThread, reinterpret_cast<LPVOID>(g_generation), 0, &id);
  if (!t) {
    VyxLog("%s: Create modem trace thread FAILED, hr: 0x%X\n", kName, static_cast<unsigned>(GetLastError()));
    return;
  }
  g_hModemTraceThread = t;
  g_dwModemTraceThreadId = id;
  VyxLog("%s: Create modem trace thread OK.\n", kName);
}

// Returns without waiting for the start itself. A worker that is already running picks the request
// up from the count.
void ModemTraceComponent::QueueStartThreadModemTrace() {
  std::lock_guard<std::mutex> lock(g_queueLock);
  ++g_queued;
  if (g_workerRunning) return;
  HANDLE t = CreateThread(nullptr, 0, QueueWorker, nullptr, 0, nullptr);
  if (!t) {
    // Takes the request back, since no worker exists that would serve it.
    --g_queued;
    VyxLog("%s: worker create FAILED\n", "ModemTraceComponent::QueueStartThreadModemTrace");
    return;
  }
  // The worker still waits for g_queueLock at this point, so it cannot clear the flag before it is
  // set here.
  g_workerRunning = true;
  CloseHandle(t);
}

// Returns true at once when no worker runs, and false when the bound passes with one still at
// work. Requests queued during the wait prolong it, as the same worker serves them.
bool ModemTraceComponent::WaitQueuedStarts(DWORD boundMs) {
  std::unique_lock<std::mutex> lock(g_queueLock);
  return g_queueIdle.wait_for(lock, std::chrono::milliseconds(boundMs), [] { return !g_workerRunning; });
}

DWORD ModemTraceComponent::VyxModemTraceStartThread(LPVOID generation) {
  VyxLog("Thread: %s -> Start\n", "ModemTraceComponent::VyxModemTraceStartThread");
  std::lock_guard<std::mutex> lock(g_componentLock);
  // A thread started in generation 1 that gets the lock after a stop has raised the number to 2
  // finds them unequal and leaves the flag alone.
  if (reinterpret_cast<std::uintptr_t>(generation) == g_generation) g_bModemTraceRunning = true;
  return 1;
}

// The handle is taken out under the lock, so of two overlapping stops one gets it and closes it,
// while the other finds null and skips the wait.
DWORD ModemTraceComponent::VyxModemTraceStopThread(LPVOID) {
  constexpr const char* kName = "ModemTraceComponent::VyxModemTraceStopThread";
  VyxLog("%s %s\n", kName, "++");
  HANDLE thread = nullptr;
  {
    std::lock_guard<std::mutex> lock(g_componentLock);
    thread = g_hModemTraceThread;
    g_hModemTraceThread = nullptr;
    ++g_generation;  // a start thread that runs late leaves the flag alone
    g_bStopListenMdTrace = true;
  }
  // The wait happens outside the lock because the start thread needs that lock to finish; holding
  // it here would block both until the time limit.
  if (thread) {
    WaitForSingleObject(thread, kStartThreadJoinMs);
    CloseHandle(thread);
  }
  // Cleared after the wait, which also undoes a mark that the start thread made just before the
  // stop took the lock.
  g_bModemTraceRunning = false;
  const DWORD power = g_dwPowerState;
  VyxLog("%s: g_dwPowerState: %d\n", kName, static_cast<int>(power));
  // One of overlapping stops takes the flag and sends the port-off command.
  bool enabled = true;
  // With a power state of 1 the exchange is not attempted: no command goes out and the flag stays
  // set for a later stop.
  if (power != 1 && g_bMdLoggingPortEnabled.compare_exchange_strong(enabled, false))
    TraceMbim().TracePort(kMdLoggingPortBit, 0);
  // Packing can take minutes, so it gets a thread of its own and the stop returns without it.
  // Closing the handle at once does not end that thread.
  if (g_settings.AutoCompress == 1)
    if (HANDLE t = CreateThread(nullptr, 0, CompressModemLogs, nullptr, 0, nullptr)) CloseHandle(t);
  VyxLog("%s %s\n", kName, "--");
  return 1;
}

// Takes a copy of the names at the start, so a trace file set during the packing does not change
// what is packed.
DWORD ModemTraceComponent::CompressModemLogs(LPVOID) {
  const ModemLogNames names = GetModemLogNames();
  CompressIfThere(names.traceFile, names.traceArchive, "ModemTraceComponent::CompressModemLogs");
  return 0;
}

// Packs the file whose names RenameEeFile stored, in the same way as the ordinary trace.
DWORD ModemTraceComponent::CompressModemEELogs(LPVOID) {
  const ModemLogNames names = GetModemLogNames();
  CompressIfThere(names.eeFile, names.eeArchive, "ModemTraceComponent::CompressModemEELogs");
  return 0;
}

int ModemTraceComponent::CreateModemTraceFolder() { return CreateLogFolder(); }

// Returns true when the setting turns the sync off as well as when the modem took the time. False
// reports a failed sync; the log text shows that tracing is meant to go on regardless.
bool ModemTraceComponent::SetModemTraceTime() {
  constexpr const char* kName = "ModemTraceComponent::SetModemTraceTime";
  if (g_settings.SyncSystemTime != 1) return true;
  SYSTEMTIME t{};
  // This is local time and not UTC, and the record built from it carries the year down to the
  // second, with no zone offset.
  GetLocalTime(&t);
  const ModemSystemTime time{t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute, t.wSecond};
  VyxLog("%s: SyncTime: %d.%d.%d %d:%d:%d\n", kName, static_cast<int>(time.year), static_cast<int>(time.month),
         static_cast<int>(time.day), static_cast<int>(time.hour), static_cast<int>(time.minute),
         static_cast<int>(time.second));
  if (SyncModemSystemTime(time) != 0) {
    VyxLog("%s: SyncModemSystemTime FAILED, continue try to get Modem trace...\n", kName);
    return false;
  }
  VyxLog("%s: SyncModemSystemTime OK\n", kName);
  // Asked only after a successful set, and its result is ignored, so a failed query does not turn
  // the sync into a failure.
  QueryModemSystemTime();
  return true;
}

// Zero means success. A failed connection returns its own error before the set command is sent.
std::uint32_t ModemTraceComponent::SyncModemSystemTime(ModemSystemTime time) {
  constexpr const char* kName = "ModemTraceComponent::SyncModemSystemTime";
  VyxLog("%s...\n", kName);
  if (std::uint32_t hr = Connected(kName)) return hr;
  const HRESULT hr = SET_ARVEN_MBIM_CID_SYSTEM_TIME(time);
  if (hr != S_OK) {
    VyxLog("%s: SET_ARVEN_MBIM_CID_SYSTEM_TIME FAILED: 0x%X\n", kName, static_cast<unsigned>(hr));
    return static_cast<std::uint32_t>(hr);
  }
  return 0;
}

std::uint32_t ModemTraceComponent::QueryModemSystemTime() {
  constexpr const char* kName = "ModemTraceComponent::QueryModemSystemTime";
  VyxLog("%s...\n", kName);
  if (std::uint32_t hr = Connected(kName)) return hr;
  const HRESULT hr = QUERY_ARVEN_MBIM_CID_SYSTEM_TIME();
  if (hr != S_OK) {
    VyxLog("%s: QUERY_ARVEN_MBIM_CID_SYSTEM_TIME FAILED: 0x%X\n", kName, static_cast<unsigned>(hr));
    return static_cast<std::uint32_t>(hr);
  }
  return 0;
}

// A send type other than 0 skips both records, the location one included. Otherwise the level goes
// out first as the pair 1 and level, then the location as the pair 2 and 1, and a failed level
// does not hold the location back.
void ModemTraceComponent::SetModemTraceLevel() {
  constexpr const char* kName = "ModemTraceComponent::SetModemTraceLevel";
  const ServiceSettings& s = g_settings;
  if (s.ModemTrcSendType != 0) {
    VyxLog("%s: No need send modem trace level as user selected Filter bin..\n", kName);
    return;
  }
  if (SetModemTraceConfig({1, static_cast<std::uint32_t>(s.ModemTrcLevel.load())}) == 0)
    VyxLog("%s: SET_TRACE_CONFIG_TRACECMD_LEVEL OK\n", kName);
  else
    VyxLog("%s: SET_TRACE_CONFIG_TRACECMD_LEVEL FAILED, try to get Modem trace...\n", kName);
  if (s.ModemLocation != 1) {
    VyxLog("%s: No need send Location...\n", kName);
    return;
  }
  if (SetModemTraceConfig({2, 1}) == 0)
    VyxLog("%s: SET_TRACE_CONFIG_TRACECMD_LOCATION OK\n", kName);
  else
    VyxLog("%s: SET_TRACE_CONFIG_TRACECMD_LOCATION FAILED, try to get Modem trace...\n", kName);
}

std::uint32_t ModemTraceComponent::SetModemTraceConfig(TraceLevelRecord config) {
  constexpr const char* kName = "ModemTraceComponent::SetModemTraceConfig";
  VyxLog("%s...\n", kName);
  if (std::uint32_t hr = Connected(kName)) return hr;
  const HRESULT hr = SET_ARVEN_MBIM_MARVOLTEK_TRACE_LEVEL(config);
  if (hr != S_OK) {
    VyxLog("%s: SET_ARVEN_MBIM_MARVOLTEK_TRACE_LEVEL FAILED: 0x%X\n", kName, static_cast<unsigned>(hr));
    return static_cast<std::uint32_t>(hr);
  }
  return 0;
}

// No buffer size is passed along, so the caller's buffer must be large enough for whatever the
// query writes. If the connection fails, the buffer is left untouched.
std::uint32_t ModemTraceComponent::QueryModemTraceConfig(std::uint32_t TraceSetCmd, BYTE* answer) {
  constexpr const char* kName = "ModemTraceComponent::QueryModemTraceConfig";
  VyxLog("%s ++\n", kName);
  if (std::uint32_t hr = Connected(kName)) return hr;
  const HRESULT hr = QUERY_ARVEN_MBIM_MARVOLTEK_TRACE_LEVEL(TraceSetCmd, answer);
  VyxLog("%s --\n", kName);
  if (hr != S_OK) {
    VyxLog("%s: QUERY_ARVEN_MBIM_MARVOLTEK_TRACE_LEVEL FAILED: 0x%X\n", kName, static_cast<unsigned>(hr));
    return static_cast<std::uint32_t>(hr);
  }
  return 0;
}

// The stop hook runs on the thread of its caller, which therefore waits for the start thread to
// end. The running hook reads the atomic flag without the component lock, so it does not block
// while a start is talking to the modem.
void InstallModemTrace() {
  ServiceHooks& h = Hooks();
  h.StartThreadModemTrace = ModemTraceComponent::StartThreadModemTrace;
  h.QueueStartThreadModemTrace = ModemTraceComponent::QueueStartThreadModemTrace;
  h.VyxModemTraceStopThread = [] { ModemTraceComponent::VyxModemTraceStopThread(nullptr); };
  h.ModemTraceRunning = [] { return g_bModemTraceRunning.load(); };
}
