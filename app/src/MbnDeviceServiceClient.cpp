/*
 * Sends AT commands and device-mode queries to a mobile broadband module through the Windows
 * device-service interfaces and waits for their answers. InitMbnClient must come first: it creates
 * the managers and the event sink and registers the sink. RunCommand then fetches the service,
 * opens a session if none is open, records the command and sends it, and the sink's callbacks put
 * the answer into the shared command list. A failure mostly goes through CleanUp, which closes the
 * session and drops the interface so that the next command starts from a fresh lookup.
 * UninitMbnClient takes everything down again.
 */
#include "app/MbnDeviceServiceClient.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "MbnClientLog.h"
#include "app/CrMbnServicsEvents.h"
#include "app/MbnCommandList.h"
#include "app/TextTools.h"
#include "com/bstr.h"
#include "com/com.h"
#include "com/com_ptr.h"
#include "mbn/connection_point.h"
#include "mbn/mbn_interfaces.h"
#include "com/safearray.h"
#include "win32/errors.h"
#include "win32/sync.h"

namespace {

constexpr ULONG kAtCommandId = 1;
constexpr ULONG kDeviceModeCommandId = 3;
constexpr const wchar_t* kAtServiceId = L"{ffffffff-abca-4b11-a4e2-f2fc87f94488}";
constexpr const wchar_t* kDeviceModeServiceId = L"{613A2C9F-7579-4BE2-BF30-94DC8FE47B1C}";
constexpr DWORD kSessionWait = 5000;
constexpr DWORD kCommandWait = 500;
// Ten waits of 500 ms bound a command at about 5 seconds without a signal; the short slices let
// the stop flag be looked at in between.
constexpr int kCommandWaits = 10;
constexpr int kDeviceModeBytes = 12;
constexpr DWORD kContextMask = 23;  // in-process server and handler, local and remote server

// The client's state. The lock guards every pointer and the session mark;
// nobody holds it while waiting for the module.
struct ClientState {
  // Recursive because holders call each other: GetService calls GetFirstMbnInterface, and
  // InitMbnClient calls UninitMbnClient.
  std::recursive_mutex lock;
  ComPtr<IMbnInterfaceManager> interfaceManager;
  ComPtr<IMbnDeviceServicesManager> servicesManager;
  // The client's own reference, given up in UninitMbnClient; threads that wait on the sink's
  // events take another one through SinkHold.
  CrMbnServicsEvents* sink = nullptr;
  ComPtr<IConnectionPointContainer> container;
  ComPtr<IConnectionPoint> point;
  DWORD cookie = 0;
  ComPtr<IMbnInterface> currentInterface;
  ComPtr<IMbnDeviceServicesContext> context;
  ComPtr<IMbnDeviceService> service;
  // Set when RunCommand has opened a session, and read by CleanUp to decide whether there is one
  // to close.
  bool sessionOpen = false;
  // Has its own lock, so callbacks can file answers without taking the lock above.
  MbnCommandList commands;
};

ClientState& State() {
  static ClientState* const state = new ClientState();  // used by workers until the process ends
  return *state;
}

// The sink with a reference of the caller's, or null.
CrMbnServicsEvents* HoldSink() {
  ClientState& s = State();
  std::lock_guard<std::recursive_mutex> lock(s.lock);
  if (s.sink) s.sink->AddRef();
  return s.sink;
}

// Keeps the sink, and with it the event handles, alive across a wait even if UninitMbnClient drops
// the client's reference meanwhile.
struct SinkHold {
  CrMbnServicsEvents* sink = HoldSink();
  ~SinkHold() {
    if (sink) sink->Release();
  }
};

// The names of one command kind's log lines.
struct CommandTexts {
  const char* openFailed;
  // This text and `sent` are used as format strings and must keep exactly one %d; the others are
  // printed through "%s".
  const char* opened;
  const char* openTimeout;
  const char* openDone;
  const char* sendFailed;
  const char* sent;
  const char* timeout;
  const char* stopped;
  const char* done;
};

// Filled by position, so the order must follow the fields of CommandTexts.
const CommandTexts kAtTexts = {"OpenCommandSession failed!", "OpenCommandSession: requestID = %d",
                               "OpenSessionTimeout!", "WaitForOpenEventFinish done", "SetCommand failed!",
                               "SetCommand: requestID = %d", "SetCommandTimeout!", "@@@@ End_Flag=1 when SetCommand!",
                               "WaitForSetEventFinish done"};
const CommandTexts kModeTexts = {"[GetDeviceMode_By_Arven_UUID]----->OpenCommandSession failed!",
                                 "[GetDeviceMode_By_Arven_UUID]----->OpenCommandSession: requestID = %d",
                                 "[GetDeviceMode_By_Arven_UUID]----->OpenSessionTimeout!",
                                 "[GetDeviceMode_By_Arven_UUID]----->WaitForOpenEventFinish done",
                                 "[GetDeviceMode_By_Arven_UUID]----->QueryCommand failed!",
                                 "[GetDeviceMode_By_Arven_UUID]----->SetCommand: requestID = %d",
                                 "[GetDeviceMode_By_Arven_UUID]----->QueryCommandTimeout!",
                                 "[GetDeviceMode_By_Arven_UUID]-----> End_Flag=1 when QueryCommand!",
                                 "[GetDeviceMode_By_Arven_UUID]----->WaitForSetEventFinish done"};

// Fetches a new context and service on each call and stores them in the one slot that both
// commands share, so a device-mode query replaces the AT service and the other way round.
HRESULT GetService(const wchar_t* serviceId, bool deviceMode) {
  ClientState& s = State();
  std::lock_guard<std::recursive_mutex> lock(s.lock);
  if (!s.currentInterface) {
    if (HRESULT hr = GetFirstMbnInterface(); FAILED(hr)) return hr;
  }
  if (!s.currentInterface || !s.servicesManager) return E_FAIL;
  BSTR id = nullptr;
  HRESULT hr = s.currentInterface->get_InterfaceID(&id);
  if (FAILED(hr)) {
    MbnClientLog(1, deviceMode ? "[GetDeviceModeService]------->get_InterfaceID FAILED" : "get_InterfaceID");
    return hr;
  }
  ComPtr<IMbnDeviceServicesContext> context;
  hr = s.servicesManager->GetDeviceServicesContext(id, context.Put());
  // Freed before the result is checked, so the failure path does not leak the string.
  SysFreeString(id);
  if (FAILED(hr)) {
    MbnClientLog(1, deviceMode ? "[GetDeviceModeService]------->GetDeviceServicesContext FAILED"
                               : "GetDeviceServicesContext");
    return hr;
  }
  MbnClientLog(3, deviceMode ? "[GetDeviceModeService]------->GetDeviceServicesContext Succeed!"
                             : "GetDeviceServicesContext");
  s.context = context;
  ComPtr<IMbnDeviceService> service;
  hr = context->GetDeviceService(serviceId, service.Put());
  if (FAILED(hr)) {
    MbnClientLog(1, deviceMode ? "[GetDeviceModeService]------->GetDeviceService FAILED" : "GetDeviceService");
    return hr;
  }
  MbnClientLog(3, deviceMode ? "[GetDeviceModeService]------->GetDeviceService Succeed!" : "GetDeviceService");
  s.service = service;
  // Success without a service object becomes -1, which is negative and therefore counts as FAILED.
  return s.service ? S_OK : -1;
}

// Closes the session after a failure and lets the service go.
HRESULT CleanUp(HRESULT result, IMbnDeviceService* service, CrMbnServicsEvents* sink) {
  ClientState& s = State();
  bool wasOpen = false;
  {
    std::lock_guard<std::recursive_mutex> lock(s.lock);
    wasOpen = s.sessionOpen;
    // Taking and clearing the mark under one lock lets only one caller close the session; the lock
    // is gone before the wait below.
    s.sessionOpen = false;
  }
  if (wasOpen && service) {
    ULONG rid = 0;
    service->CloseCommandSession(&rid);
    MbnClientLog(1, "CloseCommandSession");
    // Waits up to 5 seconds for the close to complete; running out of time is logged but does not
    // change the result.
    if (sink && WaitForSingleObject(sink->SessionClosedEvent(), kSessionWait) != WAIT_OBJECT_0)
      MbnClientLog(1, "CloseSessionTimeout");
  }
  // Also drops the current interface, so the next command searches for it again.
  ReleaseDeviceService();
  return result;
}

// The steps both commands share: the session, the send and the wait. The
// answer's bytes go to *answer.
HRESULT RunCommand(bool deviceMode, std::vector<unsigned char> request, const std::atomic<int>* stopFlag,
                   std::vector<unsigned char>* answer) {
  const CommandTexts& t = deviceMode ? kModeTexts : kAtTexts;
  // Declared first so that the sink outlives each wait and each CleanUp call in this function.
  SinkHold hold;
  CrMbnServicsEvents* sink = hold.sink;
  if (!sink) return E_FAIL;
  // Must precede the open and the send: a reset after them could wipe out the very completion
  // being waited for.
  sink->ResetEvents();
  HRESULT hr = deviceMode ? GetDeviceModeService() : GetAtService();
  ClientState& s = State();
  ComPtr<IMbnDeviceService> service;
  {
    std::lock_guard<std::recursive_mutex> lock(s.lock);
    // The local copy holds a reference of its own, so the service stays usable if another thread
    // clears the shared one.
    service = s.service;
  }
  // Callers compare with S_OK, so a success code such as S_FALSE, or S_OK without a service, is
  // turned into E_FAIL.
  if (hr != S_OK || !service) return CleanUp(FAILED(hr) ? hr : E_FAIL, service.get(), sink);

  BOOL open = FALSE;
  // If the state cannot be read, the session is taken as closed and an open is tried.
  if (FAILED(service->get_IsCommandSessionOpen(&open)) || !open) {
    ULONG rid = 0;
    hr = service->OpenCommandSession(&rid);
    if (FAILED(hr)) {
      MbnClientLog(1, "%s", t.openFailed);
      return CleanUp(hr, service.get(), sink);
    }
    MbnClientLog(3, t.opened, static_cast<int>(rid));
    // OpenCommandSession only starts the open; the sink signals this event when it has completed.
    if (WaitForSingleObject(sink->SessionOpenedEvent(), kSessionWait) != WAIT_OBJECT_0) {
      MbnClientLog(1, "%s", t.openTimeout);
      return CleanUp(E_FAIL, service.get(), sink);
    }
    MbnClientLog(3, "%s", t.openDone);
    std::lock_guard<std::recursive_mutex> lock(s.lock);
    s.sessionOpen = true;
  }

  SAFEARRAY* data = nullptr;
  // The device-mode query carries no data, so `data` stays null for it.
  if (!deviceMode) {
    data = SafeArrayCreateVector(VT_UI1, 0, static_cast<ULONG>(request.size()));
    if (!data) {
      MbnClientLog(1, "StrToSafeArray");
      return CleanUp(E_FAIL, service.get(), sink);
    }
    // A fresh one-dimensional byte vector holds its elements in one block, so the request can be
    // copied in whole.
    std::memcpy(data->pvData, request.data(), request.size());
  }
  // The record is in the list before the command goes out: a completion
  // that comes before the request id is known finds it.
  const std::uint64_t key = s.commands.Add(std::move(request));
  ULONG rid = 0;
  hr = deviceMode ? service->QueryCommand(kDeviceModeCommandId, data, &rid)
                  : service->SetCommand(kAtCommandId, data, &rid);
  // The array belongs to this function whether or not the send succeeded.
  if (data) SafeArrayDestroy(data);
  if (FAILED(hr)) {
    // A record left behind without an id would catch the next unmatched completion in
    // MbnCommandList::Complete.
    s.commands.Remove(key);
    MbnClientLog(1, "%s", t.sendFailed);
    return CleanUp(hr, service.get(), sink);
  }
  // The result can be ignored because the loop below begins by looking for a finished record,
  // which covers an answer that came before the id.
  s.commands.SetRequestId(key, rid);
  MbnClientLog(3, t.sent, static_cast<int>(rid));

  // The event only says that some command finished, so each round asks the list for this key. A
  // wake-up that brings no record for it does not count as a wait.
  for (int waits = 0;;) {
    if (auto record = s.commands.TakeDone(key)) {
      MbnClientLog(3, "%s", t.done);
      if (record->failed) return CleanUp(E_FAIL, service.get(), sink);
      *answer = std::move(record->m_response);
      return S_OK;
    }
    // Checked after TakeDone, so an answer that arrives during the tenth wait is still picked up.
    if (waits == kCommandWaits) break;
    if (WaitForSingleObject(sink->CommandDoneEvent(), kCommandWait) == WAIT_OBJECT_0) continue;
    ++waits;
    MbnClientLog(3, "@@@@ WaitForSetEventFinish!");
    // Looked at only after a wait that ran out, so a stop may take about 500 ms to be noticed.
    // This path skips CleanUp and with it the wait for the session to close.
    if (stopFlag && stopFlag->load() == 1) {
      MbnClientLog(3, "%s", t.stopped);
      s.commands.Remove(key);  // a late completion finds no record and is dropped
      return E_FAIL;
    }
  }
  s.commands.Remove(key);
  MbnClientLog(1, "%s", t.timeout);
  return CleanUp(E_FAIL, service.get(), sink);
}

}  // namespace

MbnCommandList& MbnClientCommands() { return State().commands; }

// The order matters: COM comes before the managers, and AdviseDeviceServiceEvents refuses to run
// without the services manager and the sink. A step that fails undoes the earlier ones through
// UninitMbnClient.
HRESULT InitMbnClient() {
  ClientState& s = State();
  std::lock_guard<std::recursive_mutex> lock(s.lock);
  HRESULT hr = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
  if (FAILED(hr)) {
    MbnClientLog(1, "CoInitializeEx");
    UninitMbnClient();
    return hr;
  }
  MbnClientLog(3, "CoInitializeEx done");
  hr = CoCreateInstance(CLSID_MbnInterfaceManager, nullptr, kContextMask, IID_IMbnInterfaceManager,
                        reinterpret_cast<void**>(s.interfaceManager.Put()));
  if (FAILED(hr)) {
    MbnClientLog(1, "CoCreateInstance-CLSID_MbnInterfaceManager");
    UninitMbnClient();
    return hr;
  }
  MbnClientLog(3, "CoCreateInstance-CLSID_MbnInterfaceManager done");
  hr = CoCreateInstance(CLSID_MbnDeviceServicesManager, nullptr, kContextMask, IID_IMbnDeviceServicesManager,
                        reinterpret_cast<void**>(s.servicesManager.Put()));
  if (FAILED(hr)) {
    MbnClientLog(1, "CoCreateInstance-CLSID_MbnDeviceServicesManager");
    UninitMbnClient();
    return hr;
  }
  MbnClientLog(3, "CoCreateInstance-CLSID_MbnDeviceServicesManager done");
  // The sink keeps a bare pointer to the command list, which lasts because State() is never
  // destroyed.
  if (!s.sink) s.sink = new CrMbnServicsEvents(&s.commands);
  MbnClientLog(3, "CreateServicesEvents done");
  hr = AdviseDeviceServiceEvents();
  if (FAILED(hr)) UninitMbnClient();
  return hr;
}

HRESULT AdviseDeviceServiceEvents() {
  ClientState& s = State();
  std::lock_guard<std::recursive_mutex> lock(s.lock);
  if (!s.servicesManager || !s.sink) return E_FAIL;
  if (s.point) return S_OK;  // advised already
  HRESULT hr = s.servicesManager->QueryInterface(IID_IConnectionPointContainer,
                                                 reinterpret_cast<void**>(s.container.Put()));
  if (FAILED(hr)) {
    MbnClientLog(1, "QueryInterface");
    return hr;
  }
  MbnClientLog(3, "QueryInterface: IMbnConnectionPointContainer done");
  hr = s.container->FindConnectionPoint(IID_IMbnDeviceServicesEvents, s.point.Put());
  if (FAILED(hr)) {
    MbnClientLog(1, "FindConnectionPoint");
    return hr;
  }
  MbnClientLog(3, "FindConnectionPoint:IMbnConnectionPoint done");
  hr = s.point->Advise(static_cast<IMbnDeviceServicesEvents*>(s.sink), &s.cookie);
  if (FAILED(hr)) {
    MbnClientLog(1, "Advise");
    // A set `point` means advised: left in place, it would make the next call return S_OK without
    // registering, and UninitMbnClient would withdraw an advice that was never given.
    s.point.Reset();
    return hr;
  }
  MbnClientLog(3, "Advise:Event done, cookie = %d", static_cast<int>(s.cookie));
  return S_OK;
}

void UninitMbnClient() {
  ClientState& s = State();
  std::lock_guard<std::recursive_mutex> lock(s.lock);
  // The lock is held during the withdrawal. The sink's callbacks take just the command list's
  // lock; one that took this lock could block here for good.
  if (s.point) {
    // Withdrawing the advice waits for callbacks that are running.
    if (FAILED(s.point->Unadvise(s.cookie)))
      MbnClientLog(1, "Advise");
    else
      MbnClientLog(3, "Unadvise:Event done, cookie = %d", static_cast<int>(s.cookie));
  }
  s.point.Reset();
  s.cookie = 0;
  s.container.Reset();
  // A command still waiting has its own reference, so the sink may live on until that command
  // returns.
  if (s.sink) s.sink->Release();
  s.sink = nullptr;
  s.context.Reset();
  s.service.Reset();
  s.currentInterface.Reset();
  s.servicesManager.Reset();
  s.interfaceManager.Reset();
  s.sessionOpen = false;
  // Comes last because the interface pointers above must be released while COM is still
  // initialized on this thread.
  CoUninitialize();
}

HRESULT GetFirstMbnInterface() {
  ClientState& s = State();
  std::lock_guard<std::recursive_mutex> lock(s.lock);
  if (!s.interfaceManager) return E_FAIL;
  SAFEARRAY* interfaces = nullptr;
  HRESULT hr = s.interfaceManager->GetInterfaces(&interfaces);
  // A successful call may still leave the array null; that is reported as E_FAIL.
  if (FAILED(hr) || !interfaces) {
    MbnClientLog(1, "GetInterfaces");
    return FAILED(hr) ? hr : E_FAIL;
  }
  MbnClientLog(3, "GetInterfaces");
  LONG low = 0, high = -1;
  hr = SafeArrayGetLBound(interfaces, 1, &low);
  if (SUCCEEDED(hr)) MbnClientLog(3, "SafeArrayGetLBound: lowBound = %ld", static_cast<long>(low));
  if (SUCCEEDED(hr)) hr = SafeArrayGetUBound(interfaces, 1, &high);
  if (SUCCEEDED(hr)) MbnClientLog(3, "SafeArrayGetUBound: upBound = %ld", static_cast<long>(high));
  // An empty list has its upper bound below the lower one, such as 0 and -1, and counts as a
  // failure.
  if (SUCCEEDED(hr) && high < low) hr = E_FAIL;
  if (SUCCEEDED(hr)) {
    IMbnInterface* first = nullptr;
    hr = SafeArrayGetElement(interfaces, &low, &first);
    if (SUCCEEDED(hr) && first) {
      MbnClientLog(3, "SafeArrayGetElement: lIndex = %ld", static_cast<long>(low));
      // SafeArrayGetElement has already added a reference for the caller, so the pointer is
      // adopted without another one. It stays valid after the array is destroyed below.
      s.currentInterface = ComPtr<IMbnInterface>::Adopt(first);
      MBN_READY_STATE ready{};
      // The ready state is only logged; a module that is not ready is selected all the same.
      if (SUCCEEDED(first->GetReadyState(&ready)))
        MbnClientLog(3, "GetReadyState: eReadyState = %d", static_cast<int>(ready));
    } else {
      MbnClientLog(1, "SafeArrayGetElement");
      if (SUCCEEDED(hr)) hr = E_FAIL;
    }
  }
  SafeArrayDestroy(interfaces);
  MbnClientLog(3, "SafeArrayDestroy: interface psa");
  return hr;
}

HRESULT GetAtService() { return GetService(kAtServiceId, false); }
HRESULT GetDeviceModeService() { return GetService(kDeviceModeServiceId, true); }

// Leaves the managers, the sink and the session mark alone, so commands can go on without a new
// InitMbnClient. With the interface gone, the next GetService picks the first one listed.
HRESULT ReleaseDeviceService() {
  ClientState& s = State();
  std::lock_guard<std::recursive_mutex> lock(s.lock);
  s.context.Reset();
  s.service.Reset();
  s.currentInterface.Reset();
  return 0;
}

bool MbnClientHasInterface() {
  ClientState& s = State();
  std::lock_guard<std::recursive_mutex> lock(s.lock);
  return static_cast<bool>(s.currentInterface);
}

bool MbnClientInterfacePresent() {
  ClientState& s = State();
  std::lock_guard<std::recursive_mutex> lock(s.lock);
  if (!s.interfaceManager) return false;
  // A failed command lets the interface go; the next one takes the first
  // listed again, so any listed interface will do then.
  if (!s.currentInterface) return SUCCEEDED(GetFirstMbnInterface()) && s.currentInterface;
  BSTR id = nullptr;
  if (FAILED(s.currentInterface->get_InterfaceID(&id))) return false;
  ComPtr<IMbnInterface> listed;
  // A held pointer can outlast the device it stands for, so the manager is asked for the id again.
  const HRESULT hr = s.interfaceManager->GetInterface(id, listed.Put());
  SysFreeString(id);
  return SUCCEEDED(hr) && listed;
}

// Tries the stored service by opening a session and closing it again; GetAtService must have
// stored it beforehand. It may block for up to 5 seconds on the open and as long again on the
// close.
bool AtServiceAnswers() {
  SinkHold hold;
  ClientState& s = State();
  ComPtr<IMbnDeviceService> service;
  {
    std::lock_guard<std::recursive_mutex> lock(s.lock);
    service = s.service;
  }
  if (!hold.sink || !service) return false;
  hold.sink->ResetEvents();
  ULONG rid = 0;
  if (FAILED(service->OpenCommandSession(&rid))) return false;
  if (WaitForSingleObject(hold.sink->SessionOpenedEvent(), kSessionWait) != WAIT_OBJECT_0) return false;
  // The accepted call and the signal only show that the open has ended; the status kept by the
  // sink tells whether it succeeded.
  const bool answered = hold.sink->LastOpenStatus() == S_OK;
  // Closing the trial session, and waiting for that, lets the first real command open its own.
  if (answered && SUCCEEDED(service->CloseCommandSession(&rid)))
    WaitForSingleObject(hold.sink->SessionClosedEvent(), kSessionWait);
  return answered;
}

HRESULT SendAtByDeviceService(const CStringW& command, CStringW& response, const std::atomic<int>* stopFlag) {
  const CStringA text = CTextTools::GetInstance()->WideToAnsi(command);
  std::vector<unsigned char> request(text.GetString(), text.GetString() + text.GetLength());
  // The terminating zero is sent as part of the command: "AT" goes out as 3 bytes.
  request.push_back(0);
  std::vector<unsigned char> answer;
  const HRESULT hr = RunCommand(false, std::move(request), stopFlag, &answer);
  if (hr != S_OK) return hr;
  // The text ends at the first zero byte, or at the end of the answer if it has none.
  const std::string narrow(answer.begin(), std::find(answer.begin(), answer.end(), 0));
  response = CTextTools::GetInstance()->AnsiToWide(CStringA(narrow.c_str()));
  return S_OK;
}

HRESULT GetDeviceMode_By_Arven_UUID(DeviceModeRecord* record, const std::atomic<int>* stopFlag) {
  std::vector<unsigned char> answer;
  const HRESULT hr = RunCommand(true, {}, stopFlag, &answer);
  if (hr != S_OK) return hr;
  // Exactly 12 bytes are copied below: a shorter answer is refused, and from one of 20 bytes the
  // last 8 are ignored. The record is written only on success.
  if (static_cast<int>(answer.size()) < kDeviceModeBytes) {
    MbnClientLog(1, "[GetDeviceMode_By_Arven_UUID]----->return len is error ,iRetLen=[%d], GDMAS=[%d]",
                 static_cast<int>(answer.size()), kDeviceModeBytes);
    // A short answer is no device mode: the caller reports nothing.
    return E_FAIL;
  }
  std::memcpy(record->values, answer.data(), kDeviceModeBytes);
  return S_OK;
}
