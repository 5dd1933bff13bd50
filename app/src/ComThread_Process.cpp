// The engine object: construction, worker start-up, the transport switch and
// opening the COM ports.
#include "app/ComThread_Process.h"

#include "app/AppLog.h"
#include "app/PortDiscovery.h"
#include "app/UserMessage.h"
#include "serial/port_problem.h"
#include "win32/comm.h"
#include "win32/handles.h"
#include "win32/sync.h"
#include "win32/threads.h"
#include "win32/window.h"

namespace {

constexpr UINT kBaudRate = 115200;
constexpr char kParity = 'N';
constexpr UINT kDataBits = 8;
constexpr UINT kStopBits = 1;
constexpr DWORD kEventMask = EV_RXCHAR | EV_RXFLAG | EV_CTS;  // 11
constexpr UINT kWriteBufferSize = 1024;
constexpr DWORD kPortTimeout = 1000;

}  // namespace

ComThread_Process* ComThread_Process::GetInstance() {
  // Never destroyed: the workers run until the process ends.
  static ComThread_Process* const instance = new ComThread_Process();
  return instance;
}

ComThread_Process::ComThread_Process()
    : comWake_(CreateEventW(nullptr, TRUE, FALSE, nullptr)), mbimWake_(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {
  BoundQueueWhileIdle();
}

// The limit applies only while both transports are idle, when nothing drains the queue; as soon as
// one is active, capacity 0 lifts it. Setting the limit trims a longer queue at once, oldest
// first.
void ComThread_Process::BoundQueueWhileIdle() {
  if (comIdle_.load() && mbimIdle_.load()) {
    CStringA note;
    note.Format("Main AT queue: no transport is active, keeping the newest %d requests", static_cast<int>(kIdleQueueCapacity));
    mainAtQueue_.SetCapacity(kIdleQueueCapacity, note.GetString());
  } else {
    mainAtQueue_.SetCapacity(0, std::string());
  }
}

ComThread_Process::~ComThread_Process() {
  atPort_.ClosePort();
  gnssPort_.ClosePort();
  for (CSerialPort* port : {&atPort_, &gnssPort_}) {
    if (port->m_hThread) CloseHandle(port->m_hThread);
    port->m_hThread = nullptr;
  }
  for (ThreadEntry& entry : threads_) {
    if (entry.handle) CloseHandle(entry.handle);
    entry.handle = nullptr;
  }
  if (comWake_) CloseHandle(comWake_);
  if (mbimWake_) CloseHandle(mbimWake_);
}

// May be called again: workers that already have a handle are skipped, and one that failed to
// start is tried anew.
void ComThread_Process::StartThreads(HWND owner) {
  static constexpr LPTHREAD_START_ROUTINE kRoutines[kWorkerCount] = {
      &ComThread_Process::ComAtWorker,  &ComThread_Process::ComResultPump, &ComThread_Process::GnssPortWorker,
      &ComThread_Process::NmeaWorker,   &ComThread_Process::MbimAtWorker,  &ComThread_Process::MbimResultPump};
  for (int i = 0; i < kWorkerCount; ++i) {
    ThreadEntry& entry = threads_[i];
    if (entry.handle) continue;
    entry.owner = owner;  // before the worker runs: it reads its owner
    // These two start suspended, so their threadId and handle are stored before they run.
    const bool suspended = i == kGnssPortWorker || i == kNmeaWorker;
    DWORD id = 0;
    const HANDLE h = CreateThread(nullptr, 0, kRoutines[i], this, suspended ? CREATE_SUSPENDED : 0, &id);
    if (!h) {
      CStringA text;
      text.Format("StartThreads: worker %d could not be created", i + 1);
      CAppLog::GetInstance()->WriteA(1, text.GetString());
      continue;
    }
    entry.threadId = id;
    entry.handle = h;
    if (suspended) ResumeThread(h);
  }
  // Both transports end up idle, so activate one after this call, not before: an earlier
  // SetTransport(..., true) would be undone here.
  mbimIdle_.store(true);
  comIdle_.store(true);
  BoundQueueWhileIdle();
}

// Requests and results still queued are discarded on every call, whether it activates or
// deactivates. Any value other than kTransportCom selects the MBIM side. The result is 1 in all
// cases.
int ComThread_Process::SetTransport(int transport, bool active) {
  mainAtQueue_.Clear();
  comResultQueue_.Clear();
  mbimResultQueue_.Clear();
  std::atomic<bool>& idle = transport != kTransportCom ? mbimIdle_ : comIdle_;
  const HANDLE wake = transport != kTransportCom ? mbimWake_ : comWake_;
  // The flag changes before the event, so a worker woken by SetEvent already finds itself active.
  // The event then stays set until the transport is deactivated.
  idle.store(!active);
  BoundQueueWhileIdle();
  if (active)
    SetEvent(wake);
  else
    ResetEvent(wake);
  return 1;
}

// Port 0 means search for the AT port; any other number is used as given.
bool ComThread_Process::ConnectCom(int portNumber) {
  int port = portNumber;
  if (port == 0 && SearchCommPort(L"AT", &port) != 1) {
    ShowUserMessage(L"Get AT port failed!");
    return false;
  }
  // The port's reader posts to the COM worker's thread id, so StartThreads must have stored that
  // id first. The transport turns active only once the port is open, and this clears requests
  // queued until then.
  if (OpenPort(port, &threads_[kComAtWorker].threadId, atPort_) != 1) return false;
  SetTransport(kTransportCom, true);
  return true;
}

// Returns 1 on success; on failure the user is shown the reason and the result is -1.
int ComThread_Process::OpenPort(int portNumber, const DWORD* threadId, CSerialPort& port) {
  if (const wchar_t* why = TryOpenPort(portNumber, threadId, port)) {
    // What stands in the way on this machine (another program holding the
    // port, a missing group membership), as the serial kit found it.
    CStringW text(why);
    const std::wstring problem = serial::LastPortOpenProblem();
    if (!problem.empty()) text += (L"\n" + problem).c_str();
    ShowUserMessage(text);
    return -1;
  }
  return 1;
}

// Returns null on success, otherwise the text for the user. Numbers of zero or below are refused
// before the port is touched.
const wchar_t* ComThread_Process::TryOpenPort(int portNumber, const DWORD* threadId, CSerialPort& port) {
  const DWORD receiver = threadId ? *threadId : 0;
  if (portNumber <= 0 ||
      !port.InitPortEX(receiver, static_cast<UINT>(portNumber), kBaudRate, kParity, kDataBits, kStopBits, kEventMask,
                       kWriteBufferSize, kPortTimeout, kPortTimeout, kPortTimeout, kPortTimeout, kPortTimeout))
    return L"Open COM port failed!";
  // InitPortEX closed the port first and waited for its old reader.
  if (port.m_hThread) CloseHandle(port.m_hThread);
  // The new reader starts only after the old one's handle is released, so m_hThread refers to one
  // reader at a time.
  port.m_hThread = CreateThread(nullptr, 0, &CSerialPort::CommThreadEX, &port, 0, nullptr);
  if (!port.m_hThread) {
    port.ClosePort();  // an open port without its reader would never deliver
    return L"COM port monitoring failed!";
  }
  // Told apart by address: only the GNSS port's number is remembered, and only once its reader
  // exists.
  if (&port == &gnssPort_) gnssPortNumber_.store(portNumber);
  return nullptr;
}

// Worker n uses word n + 1, so worker 0 reads words[1]. Only the value 1 counts as a request, and
// ClearStopFlag must use the same offset.
bool ComThread_Process::StopRequested(Worker worker) const { return stopFlags_->words[1 + worker].load() == 1; }

void ComThread_Process::ClearStopFlag(Worker worker) { stopFlags_->words[1 + worker].exchange(0); }

// Posts without waiting for the window; a worker with no owner drops the message.
void ComThread_Process::PostToOwner(Worker worker, UINT message, WPARAM wParam) {
  if (const HWND owner = threads_[worker].owner) PostMessageW(owner, message, wParam, 0);
}
