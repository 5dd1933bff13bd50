/*
 * Owns the client's connection to the mobile broadband API: the managers, the event sink's
 * advices, the objects of one connected interface and the flags that describe them.
 * InitRegisterMBIMInterface() must come first; ConnectMBIMInterface() then finds an interface, and
 * ConnectInterface() advises the sink, fetches the objects and reopens sessions.
 * DisconnectInterface() undoes a connection, complete or half-made, and
 * DeInitRegisterMBIMInterface() undoes the rest. Setup, connect, disconnect and teardown share one
 * recursive lock, while the interface ID has a small lock of its own.
 */
#include "service/MbnClient.h"

#include <cstring>
#include <vector>

#include "service/CMbnSinks.h"
#include "service/CommandSessions.h"
#include "mbn/mbn_log.h"
#include "service/ServiceLog.h"
#include "win32/errors.h"
#include "win32/sync.h"
#include "win32/systime.h"

// Set at the end of setup even if a step failed, so that teardown still releases what was made.
std::atomic<int> bInitialied{0};
// Set as the last step of ConnectInterface() and cleared by CleanUpGlobalValues().
std::atomic<int> bInterfaceConnected{0};
CMbnSinks* g_CMbnSinks = nullptr;

MbnComHolder<IMbnInterfaceManager> g_InterfaceMgr;
MbnComHolder<IMbnConnectionManager> g_MbnConnectionMgr;
MbnComHolder<IMbnConnectionProfileManager> g_MbnConnectionProfileMgr;
MbnComHolder<IMbnDeviceServicesManager> g_MbnDeviceServicesManager;
MbnComHolder<IMbnDeviceServicesContext> g_MbnDeviceServicesContext;
MbnComHolder<IMbnInterface> g_MbnInterface;
MbnComHolder<IMbnSignal> g_MbnSignal;
MbnComHolder<IMbnRegistration> g_MbnRegistration;
MbnComHolder<IMbnRadio> g_MbnRadio;
MbnComHolder<IMbnConnection> g_MbnConnection;
MbnComHolder<IMbnDeviceService> g_MbnDeviceService;

std::atomic<HRESULT> g_MbnStatus{0};
// 63 characters and a closing zero; read and write it through CurrentInterfaceId() and
// SetCurrentInterfaceId(), which take g_interfaceIdLock.
WCHAR g_CurrentInterfaceId[64] = {};

std::atomic<HANDLE> g_hQueryEvent{nullptr};
std::atomic<HANDLE> g_hOpenSessionEvent{nullptr};
std::atomic<HANDLE> g_hCloseSessionEvent{nullptr};
std::atomic<HANDLE> g_hSetEvent{nullptr};
std::atomic<HANDLE> g_hRadioEvent{nullptr};
std::atomic<HANDLE> g_hConnectEvent{nullptr};

namespace {

// One advice of the sink: the connection point it was made on and its cookie.
struct SinkAdvice {
  // Null means no advice is active; it is set only after Advise() succeeded.
  ComPtr<IConnectionPoint> point;
  DWORD cookie = 0;
};

// Made once by setup and kept across connections; the other advices come and go with each
// connection.
SinkAdvice g_InterfaceManagerEventsAdvice;
SinkAdvice g_InterfaceEventsAdvice;
SinkAdvice g_RegistrationEventsAdvice;
SinkAdvice g_SignalEventsAdvice;
SinkAdvice g_RadioEventsAdvice;
SinkAdvice g_ConnectionManagerEventsAdvice;
SinkAdvice g_ConnectionEventsAdvice;
SinkAdvice g_DeviceServicesEventsAdvice;

// Apart from the client lock, so the ID can be read while another thread waits for a command's
// answer.
std::mutex g_interfaceIdLock;

HRESULT CreateManager(const CLSID& clsid, const IID& iid, void** out) {
  return CoCreateInstance(clsid, nullptr, CLSCTX_ALL, iid, out);
}

template <typename T>
HRESULT CreateInto(MbnComHolder<T>& holder, const CLSID& clsid, const IID& iid) {
  T* p = nullptr;
  const HRESULT hr = CreateManager(clsid, iid, reinterpret_cast<void**>(&p));
  // On failure the holder is given null, and later users of the manager see it as missing.
  holder.Adopt(SUCCEEDED(hr) ? p : nullptr);
  return hr;
}

// A null object gives E_POINTER, so callers can pass a manager that was never created and need
// only test hr.
ComPtr<IConnectionPointContainer> ContainerOf(IUnknown* object, HRESULT* hr) {
  ComPtr<IConnectionPointContainer> c;
  *hr = object ? object->QueryInterface(IID_IConnectionPointContainer, reinterpret_cast<void**>(c.Put())) : E_POINTER;
  return c;
}

// Withdraws one advice; S_OK when none was made, else the point's result.
HRESULT Withdraw(SinkAdvice& advice) {
  if (!advice.point) return S_OK;
  const HRESULT hr = advice.point->Unadvise(advice.cookie);
  // Cleared even if Unadvise() failed, so the same cookie is not used twice.
  advice.point.Reset();
  advice.cookie = 0;
  return hr;
}

// Leaves out the interface manager's advice, which exists without a connection and would make the
// answer true after a successful setup.
bool AnyInterfaceAdvice() {
  for (const SinkAdvice* a : {&g_InterfaceEventsAdvice, &g_RegistrationEventsAdvice, &g_SignalEventsAdvice,
                              &g_RadioEventsAdvice, &g_ConnectionManagerEventsAdvice, &g_ConnectionEventsAdvice,
                              &g_DeviceServicesEventsAdvice})
    if (a->point) return true;
  return false;
}

void SetCurrentInterfaceId(const std::wstring& id) {
  std::lock_guard<std::mutex> lock(g_interfaceIdLock);
  // Longer IDs are cut to 63 characters. copy() adds no terminator, so it is written separately.
  const std::size_t n = std::min<std::size_t>(id.size(), 63);
  id.copy(g_CurrentInterfaceId, n);
  g_CurrentInterfaceId[n] = 0;
}

void CloseEventHandle(std::atomic<HANDLE>& event) {
  // The exchange gives the handle to one caller only, so it cannot be closed twice.
  if (HANDLE h = event.exchange(nullptr)) CloseHandle(h);
}

// Advises the sink on one point of a container: find, query, advise.
struct AdviceMessages {
  // Each is a format for the function name and the HRESULT; null makes that step fail without a
  // log line.
  const char* find;
  const char* query;
  const char* advise;
};

HRESULT AdviseOn(IConnectionPointContainer* container, const IID& iid, const IID& sinkIid, SinkAdvice& advice,
                 const AdviceMessages& messages) {
  static const char* kName = "ConnectInterface";
  ComPtr<IConnectionPoint> point;
  HRESULT hr = container->FindConnectionPoint(iid, point.Put());
  if (FAILED(hr)) {
    if (messages.find) VyxLog(messages.find, kName, hr);
    return hr;
  }
  ComPtr<IUnknown> sink;
  hr = g_CMbnSinks->QueryInterface(sinkIid, reinterpret_cast<void**>(sink.Put()));
  if (FAILED(hr)) {
    if (messages.query) VyxLog(messages.query, kName, hr);
    return hr;
  }
  DWORD cookie = 0;
  hr = point->Advise(sink.get(), &cookie);
  if (FAILED(hr)) {
    if (messages.advise) VyxLog(messages.advise, kName, hr);
    return hr;
  }
  // Stored only after all three steps worked, so a failure leaves advice as it was.
  advice.point = point;
  advice.cookie = cookie;
  return hr;
}

}  // namespace

std::recursive_mutex& MbnClientLock() {
  // Built on first use, so it is ready whichever file asks first. Recursive because these
  // functions nest: ConnectMBIMInterface() calls ConnectInterface(), which calls
  // OpenCommandSession(), each taking it.
  static std::recursive_mutex lock;
  return lock;
}

std::wstring CurrentInterfaceId() {
  std::lock_guard<std::mutex> lock(g_interfaceIdLock);
  return g_CurrentInterfaceId;
}

// WAIT_TIMEOUT, 258 or 0x102, becomes 0x80070102; WAIT_OBJECT_0, being 0, becomes S_OK.
HRESULT HResultFromWait(DWORD waitResult) { return HRESULT_FROM_WIN32(waitResult); }

HRESULT InitInterfaceMgr() { return CreateInto(g_InterfaceMgr, CLSID_MbnInterfaceManager, IID_IMbnInterfaceManager); }
HRESULT InitConnectionMgr() {
  return CreateInto(g_MbnConnectionMgr, CLSID_MbnConnectionManager, IID_IMbnConnectionManager);
}
HRESULT InitConnectionProfileMgr() {
  return CreateInto(g_MbnConnectionProfileMgr, CLSID_MbnConnectionProfileManager, IID_IMbnConnectionProfileManager);
}
HRESULT InitDeviceServicesMgr() {
  return CreateInto(g_MbnDeviceServicesManager, CLSID_MbnDeviceServicesManager, IID_IMbnDeviceServicesManager);
}
void ReleaseConnectionMgr() { g_MbnConnectionMgr.Release(); }
void ReleaseConnectionProfileMgr() { g_MbnConnectionProfileMgr.Release(); }
void ReleaseInterfaceMgr() { g_InterfaceMgr.Release(); }
void ReleaseDeviceServicesMgr() {
  g_MbnDeviceServicesContext.Release();
  g_MbnDeviceServicesManager.Release();
}

HRESULT InitRegisterMBIMInterface() {
  std::lock_guard<std::recursive_mutex> client(MbnClientLock());
  static const char* kName = "InitRegisterMBIMInterface";
  if (bInitialied) {
    VyxLog("%s bInitialied is already TRUE\n", kName);
    return S_OK;
  }
  // What the platform drops or cannot do goes to the service log.
  mbn::SetLogSink([](const std::string& line) { VyxLog("%s\n", line.c_str()); });
  if (!g_CMbnSinks) g_CMbnSinks = new CMbnSinks();
  for (auto& row : g_CommandSessions) {
    row.inUse = 0;
    row.isOpen = 0;
  }
  CoInitializeEx(nullptr, COINIT_MULTITHREADED);
  // The results of these three are not kept; a missing interface or connection manager shows later
  // as E_POINTER from ContainerOf().
  InitInterfaceMgr();
  InitConnectionMgr();
  InitConnectionProfileMgr();
  HRESULT hr = InitDeviceServicesMgr();
  if (SUCCEEDED(hr)) {
    ComPtr<IMbnInterfaceManager> manager = g_InterfaceMgr.Get();
    ComPtr<IConnectionPointContainer> container = ContainerOf(manager.get(), &hr);
    if (SUCCEEDED(hr) && g_CMbnSinks) {
      ComPtr<IConnectionPoint> point;
      hr = container->FindConnectionPoint(IID_IMbnInterfaceManagerEvents, point.Put());
      if (SUCCEEDED(hr)) {
        ComPtr<IUnknown> sink;
        hr = g_CMbnSinks->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(sink.Put()));
        DWORD cookie = 0;
        if (SUCCEEDED(hr)) hr = point->Advise(sink.get(), &cookie);
        if (SUCCEEDED(hr)) g_InterfaceManagerEventsAdvice = {point, cookie};
      }
    }
  }
  bInitialied = 1;
  return hr;
}

void DeInitRegisterMBIMInterface() {
  std::lock_guard<std::recursive_mutex> client(MbnClientLock());
  static const char* kName = "DeInitRegisterMBIMInterface";
  if (bInterfaceConnected) {
    VyxLog("%s: Closing Open Sessions\n", kName);
    // Closed while still connected, because CloseCommandSession() needs the services context that
    // DisconnectInterface() releases.
    for (auto& row : g_CommandSessions)
      if (row.inUse && row.isOpen) CloseCommandSession(row.deviceServiceID);
    VyxLog("%s: DisconnectInterface()\n", kName);
    DisconnectInterface();
  } else if (AnyInterfaceAdvice()) {
    // A connection attempt that failed half-way left advices behind: they
    // go before the sink does.
    DisconnectInterface();
  }
  // Before the delete, or the manager would still hold a pointer to a sink that is gone.
  Withdraw(g_InterfaceManagerEventsAdvice);
  if (bInitialied) {
    delete g_CMbnSinks;
    g_CMbnSinks = nullptr;
    ReleaseConnectionMgr();
    ReleaseConnectionProfileMgr();
    g_MbnDeviceServicesContext.Release();
    g_MbnDeviceServicesManager.Release();
    ReleaseInterfaceMgr();
    // Interfaces are released first; after COM is shut down on the thread they may no longer be
    // called.
    CoUninitialize();
    bInitialied = 0;
  }
}

HRESULT CreateGlobalEvent() {
  for (std::atomic<HANDLE>* event : {&g_hQueryEvent, &g_hOpenSessionEvent, &g_hCloseSessionEvent, &g_hSetEvent,
                                     &g_hRadioEvent, &g_hConnectEvent}) {
    // A handle that is already there is kept, so connecting again neither leaks nor replaces it.
    // After a failure part-way, the next call makes only the missing ones.
    if (event->load()) continue;
    HANDLE h = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    if (!h) return HRESULT_FROM_WIN32(GetLastError());
    event->store(h);
  }
  return S_OK;
}

void CleanUpAllEvents() {
  CloseEventHandle(g_hConnectEvent);
  CloseEventHandle(g_hOpenSessionEvent);
  CloseEventHandle(g_hCloseSessionEvent);
  CloseEventHandle(g_hSetEvent);
}

void CleanUpGlobalValues() {
  // Cleared first, so code that checks the flag without the client lock stops seeing a connection
  // before the holders empty.
  bInterfaceConnected = 0;
  g_MbnInterface.Release();
  g_MbnRadio.Release();
  g_MbnRegistration.Release();
  g_MbnSignal.Release();
  g_MbnConnection.Release();
  g_MbnDeviceServicesContext.Release();
  g_MbnStatus = 0;
  g_MbnDeviceService.Release();
  ReleaseExtraObject();
}

// The order matters: events and advices first, then the services context and the interface
// objects, then the sessions that use them. A failure returns with the earlier steps still in
// place, and ConnectMBIMInterfaceOnce() and ConnectFirst() then call DisconnectInterface() to undo
// them.
extern "C" int32_t ConnectInterface(const wchar_t* interfaceId) {
  std::lock_guard<std::recursive_mutex> client(MbnClientLock());
  static const char* kName = "ConnectInterface";
  if (bInterfaceConnected) {
    VyxLog("%s: bInterfaceConnected is already TRUE\n", kName);
    return S_OK;
  }
  if (!interfaceId) return E_INVALIDARG;
  HRESULT hr = CreateGlobalEvent();
  if (FAILED(hr)) {
    VyxLog("%s: CreateGlobalEvent FAILED: 0x%X\n", kName, static_cast<unsigned>(hr));
    return hr;
  }
  ComPtr<IMbnInterfaceManager> manager = g_InterfaceMgr.Get();
  if (!g_CMbnSinks) {
    VyxLog("%s: g_CMbnSinks is FALSE\n", kName);
  } else {
    // Given before the first advice, since events may arrive as soon as one is made.
    g_CMbnSinks->SetInterfaceId(interfaceId);
    ComPtr<IConnectionPointContainer> container = ContainerOf(manager.get(), &hr);
    if (FAILED(hr)) {
      VyxLog("%s: QueryInterface IID_IConnectionPointContainer FAILED: 0x%X\n", kName, static_cast<unsigned>(hr));
      return hr;
    }
    // Four points of the interface manager, for interface, registration, signal and radio events;
    // the connection manager has two more and the services manager one.
    if (FAILED(hr = AdviseOn(container.get(), IID_IMbnInterfaceEvents, IID_IMbnInterfaceEvents,
                             g_InterfaceEventsAdvice,
                             {"%s: IID_IMbnInterfaceEvents FindConnectionPoint FAILED: 0x%X\n",
                              "%s: IID_IMbnInterfaceEvents QueryInterface FAILED: 0x%X\n",
                              "%s: pInterfaceEventsConnectionPoint Advise FAILED: 0x%X\n"})))
      return hr;
    if (FAILED(hr = AdviseOn(container.get(), IID_IMbnRegistrationEvents, IID_IMbnRegistrationEvents,
                             g_RegistrationEventsAdvice, {nullptr, nullptr, nullptr})))
      return hr;
    if (FAILED(hr = AdviseOn(container.get(), IID_IMbnSignalEvents, IID_IMbnSignalEvents, g_SignalEventsAdvice,
                             {nullptr, "%s: IID_IMbnSignalEvents QueryInterface FAILED: 0x%X\n", nullptr})))
      return hr;
    if (FAILED(hr = AdviseOn(container.get(), IID_IMbnRadioEvents, IID_IMbnRadioEvents, g_RadioEventsAdvice,
                             {"%s: IID_IMbnRadioEvents FindConnectionPoint FAILED: 0x%X\n",
                              "%s: IID_IMbnRadioEvents QueryInterface FAILED: 0x%X\n",
                              "%s: pRadioEventsConnectionPoint Advise FAILED: 0x%X\n"})))
      return hr;

    ComPtr<IMbnConnectionManager> connections = g_MbnConnectionMgr.Get();
    container = ContainerOf(connections.get(), &hr);
    if (FAILED(hr)) {
      VyxLog("%s: g_MbnConnectionMgr QueryInterface IID_IConnectionPointContainer FAILED: 0x%X\n", kName,
             static_cast<unsigned>(hr));
      return hr;
    }
    if (FAILED(hr = AdviseOn(container.get(), IID_IMbnConnectionManagerEvents, IID_IMbnConnectionManagerEvents,
                             g_ConnectionManagerEventsAdvice,
                             {"%s: IID_IMbnConnectionManagerEvents FindConnectionPoint pcpc FAILED: 0x%X\n",
                              "%s: IID_IMbnConnectionManagerEvents QueryInterface g_CMbnSinks FAILED: 0x%X\n",
                              "%s: pConnectionManagerEventsConnectionPoint Advise FAILED: 0x%X\n"})))
      return hr;
    if (FAILED(hr = AdviseOn(container.get(), IID_IMbnConnectionEvents, IID_IMbnConnectionEvents,
                             g_ConnectionEventsAdvice,
                             {"%s: IID_IMbnConnectionEvents FindConnectionPoint FAILED: 0x%X\n",
                              "%s: IID_IMbnConnectionEvents QueryInterface g_CMbnSinks FAILED: 0x%X\n",
                              "%s: pConnectionEventsConnectionPoint Advise FAILED: 0x%X\n"})))
      return hr;

    ComPtr<IMbnDeviceServicesManager> services = g_MbnDeviceServicesManager.Get();
    container = ContainerOf(services.get(), &hr);
    if (FAILED(hr)) {
      VyxLog("%s: g_MbnDeviceServicesManager->QueryInterface FAILED: 0x%X\n", kName, static_cast<unsigned>(hr));
      return hr;
    }
    IMbnDeviceServicesContext* context = nullptr;
    hr = services->GetDeviceServicesContext(interfaceId, &context);
    if (FAILED(hr)) {
      VyxLog("%s: g_MbnDeviceServicesManager->GetDeviceServicesContext FAILED: 0x%X\n", kName,
             static_cast<unsigned>(hr));
      return hr;
    }
    // Held globally from here on: OpenCommandSession() reads it when the sessions are reopened
    // below.
    g_MbnDeviceServicesContext.Adopt(context);
    if (FAILED(hr = AdviseOn(container.get(), IID_IMbnDeviceServicesEvents, IID_IMbnDeviceServicesEvents,
                             g_DeviceServicesEventsAdvice,
                             {"%s: IID_IMbnDeviceServicesEvents FindConnectionPoint FAILED: 0x%X\n", nullptr,
                              "%s: pDeviceServiceEventsConnectionPoint Advise FAILED: 0x%X\n"})))
      return hr;
  }

  if (!g_MbnInterface.IsSet()) {
    IMbnInterface* itf = nullptr;
    hr = manager ? manager->GetInterface(interfaceId, &itf) : E_POINTER;
    if (FAILED(hr)) {
      VyxLog("%s: g_InterfaceMgr->GetInterface FAILED: %x\n", kName, static_cast<unsigned>(hr));
      return hr;
    }
    g_MbnInterface.Adopt(itf);
  }
  ComPtr<IMbnInterface> itf = g_MbnInterface.Get();
  IMbnSignal* signal = nullptr;
  IMbnRegistration* registration = nullptr;
  IMbnRadio* radio = nullptr;
  // Each QueryInterface() result carries its own reference, which the holder takes over.
  if (FAILED(hr = itf->QueryInterface(IID_IMbnSignal, reinterpret_cast<void**>(&signal)))) return hr;
  g_MbnSignal.Adopt(signal);
  if (FAILED(hr = itf->QueryInterface(IID_IMbnRegistration, reinterpret_cast<void**>(&registration)))) return hr;
  g_MbnRegistration.Adopt(registration);
  if (FAILED(hr = itf->QueryInterface(IID_IMbnRadio, reinterpret_cast<void**>(&radio)))) return hr;
  g_MbnRadio.Adopt(radio);

  // isOpen survives a disconnect and marks the sessions to restore. A session that fails to reopen
  // does not fail the connect.
  for (auto& row : g_CommandSessions)
    if (row.isOpen) OpenCommandSession(row.deviceServiceID);
  bInterfaceConnected = 1;
  return hr;
}

extern "C" int32_t DisconnectInterface(void) {
  std::lock_guard<std::recursive_mutex> client(MbnClientLock());
  VyxLog("DisconnectInterface()\n");
  // Frees the row but leaves isOpen set as the mark for reopening; a session that was closed has
  // isOpen 0 and is not touched.
  for (auto& row : g_CommandSessions)
    if (row.isOpen) row.inUse = 0;
  HRESULT hr = S_OK;
  // One failure does not stop the rest; the result is that of the last advice withdrawn.
  for (SinkAdvice* a : {&g_DeviceServicesEventsAdvice, &g_RegistrationEventsAdvice, &g_RadioEventsAdvice,
                        &g_ConnectionEventsAdvice, &g_ConnectionManagerEventsAdvice, &g_InterfaceEventsAdvice,
                        &g_SignalEventsAdvice})
    if (a->point) hr = Withdraw(*a);
  if (g_CMbnSinks) g_CMbnSinks->Release();
  CleanUpAllEvents();
  CleanUpGlobalValues();
  return hr;
}

// The caller frees *out with delete[] and still owns the array passed in.
HRESULT InterfaceCopyArray(GUID** out, SAFEARRAY* interfaces, ULONG* count) {
  if (!out || !interfaces || !count) return E_POINTER;
  *out = nullptr;
  *count = 0;
  LONG lower = 0, upper = 0;
  HRESULT hr = SafeArrayGetLBound(interfaces, 1, &lower);
  if (FAILED(hr)) return hr;
  hr = SafeArrayGetUBound(interfaces, 1, &upper);
  if (FAILED(hr)) return hr;
  // Computed in 64 bits so that extreme bounds cannot overflow. Bounds 0 and 2 give 3; an empty
  // array, 0 and -1, gives 0 and returns S_OK with a null list.
  const long long n = static_cast<long long>(upper) - lower + 1;
  if (n <= 0) return S_OK;
  if (n - 1 >= 0x7FFFFFFF) return E_OUTOFMEMORY;
  GUID* guids = new (std::nothrow) GUID[static_cast<std::size_t>(n)];
  if (!guids) return E_OUTOFMEMORY;
  ULONG stored = 0;
  for (LONG i = lower; i <= upper; ++i) {
    IMbnInterface* itf = nullptr;
    // SafeArrayGetElement() adds a reference to the interface it returns, hence the Release() at
    // the end of the loop.
    hr = SafeArrayGetElement(interfaces, &i, &itf);
    if (FAILED(hr)) continue;
    BSTR id = nullptr;
    hr = itf->get_InterfaceID(&id);
    if (SUCCEEDED(hr)) {
      GUID g{};
      hr = IIDFromString(id, &g);
      // Packed without gaps: if the second of three fails, stored ends at 2.
      if (SUCCEEDED(hr)) guids[stored++] = g;
    }
    SysFreeString(id);
    itf->Release();
  }
  *out = guids;
  *count = stored;
  // One usable ID is enough for success; with none, the last error is returned.
  return stored > 0 ? S_OK : hr;
}

extern "C" int32_t EnumInterface(uint32_t* count, _MBIMIDS* ids) {
  std::lock_guard<std::recursive_mutex> client(MbnClientLock());
  static const char* kName = "EnumInterface";
  if (!count) return E_POINTER;
  *count = 0;
  CoInitializeEx(nullptr, COINIT_MULTITHREADED);
  HRESULT hr = InitInterfaceMgr();
  if (FAILED(hr) && hr != RPC_E_CHANGED_MODE) {
    VyxLog("%s: InitInterfaceMgr FAILED\n", kName);
    return hr;
  }
  ComPtr<IMbnInterfaceManager> manager = g_InterfaceMgr.Get();
  SAFEARRAY* list = nullptr;
  hr = manager ? manager->GetInterfaces(&list) : E_POINTER;
  if (FAILED(hr)) {
    VyxLog("%s: GetInterfaces FAILED\n", kName);
    return hr;
  }
  GUID* guids = nullptr;
  ULONG n = 0;
  hr = InterfaceCopyArray(&guids, list, &n);
  if (FAILED(hr)) {
    VyxLog("%s: InterfaceCopyArray FAILED\n", kName);
    SafeArrayDestroy(list);
    return hr;
  }
  // The rows the caller's array holds are bounded: at most 32.
  const ULONG rows = std::min<ULONG>(n, MBIM_MAX_INTERFACE_IDS);
  for (ULONG i = 0; i < rows && ids; ++i) {
    LPOLESTR text = nullptr;
    hr = StringFromIID(guids[i], &text);
    if (FAILED(hr)) {
      VyxLog("%s: StringFromIID FAILED\n", kName);
      break;
    }
    std::size_t c = 0;
    // The bound leaves a place for the closing zero; a GUID text with braces has 38 characters and
    // is not cut.
    for (; c < 63 && text[c]; ++c) ids[i].id[c] = static_cast<MBIM_WCHAR>(text[c]);
    ids[i].id[c] = 0;
    CoTaskMemFree(text);
  }
  SafeArrayDestroy(list);
  delete[] guids;
  // A conversion that failed part-way leaves *count at 0, so the rows already filled are not
  // reported. Without ids nothing was stored, and the count is 0 too.
  if (hr == S_OK) *count = ids ? rows : 0;
  return hr;
}

HRESULT DetectMbInterface() {
  std::lock_guard<std::recursive_mutex> client(MbnClientLock());
  static const char* kName = "DetectMbInterface";
  std::vector<_MBIMIDS> rows(MBIM_MAX_INTERFACE_IDS);
  uint32_t count = 0;
  if (EnumInterface(&count, rows.data()) != S_OK) {
    VyxLog("%s: EnumInterface FAILED\n", kName);
    return E_FAIL;
  }
  VyxLog("%s: Succeeded Found %d interfaces\n", kName, static_cast<int>(count));
  if (count == 0) {
    VyxLog("%s: Interface INVALID\n", kName);
    return E_FAIL;
  }
  // Only the first interface is used. On the failures above the former ID stays in place.
  std::wstring id;
  for (std::size_t i = 0; i < 64 && rows[0].id[i]; ++i) id.push_back(static_cast<wchar_t>(rows[0].id[i]));
  SetCurrentInterfaceId(id);
  VyxLog("%s: Interface set to %ls\n", kName, id.c_str());
  return S_OK;
}

HRESULT ConnectMBIMInterface() {
  std::lock_guard<std::recursive_mutex> client(MbnClientLock());
  VyxLog("%s()\n", "ConnectMBIMInterface");
  // Looks the interface up again each time, so the ID passed on is the one listed now.
  if (DetectMbInterface() != S_OK) return E_FAIL;
  return ConnectInterface(CurrentInterfaceId().c_str());
}

int ConnectMBIMInterfaceOnce() {
  std::lock_guard<std::recursive_mutex> client(MbnClientLock());
  if (bInterfaceConnected) return 1;
  const HRESULT hr = ConnectMBIMInterface();
  if (hr != S_OK) {
    VyxLog("ConnectMBIMInterface: ConnectMBIMInterface FAILED with 0x%X\n", static_cast<unsigned>(hr));
    DisconnectInterface();
  }
  // 1 when connected, 0 when not, which is why the caller compares with 0 rather than testing for
  // S_OK.
  return bInterfaceConnected;
}

int InterfaceAddRemoveEventCallback(void*, int added) {
  static const char* kName = "InterfaceAddRemoveEventCallback";
  if (!added) {
    VyxLog("%s: DisconnectInterface()\n", kName);
    DisconnectInterface();
    return 0;
  }
  // Slept before the lock is taken, so other threads are not held up for the 300 ms.
  Sleep(300);
  std::lock_guard<std::recursive_mutex> client(MbnClientLock());
  // The result is not tested: if nothing is found, the connect below uses the last known ID.
  DetectMbInterface();
  VyxLog("%s: ConnectInterface()\n", kName);
  ConnectInterface(CurrentInterfaceId().c_str());
  VyxLog("%s: Reopen Sessions\n", kName);
  // ConnectInterface() reopens them only when it makes a new connection; this pass also covers its
  // early return when already connected. Sessions already open return at once.
  for (auto& row : g_CommandSessions)
    if (row.isOpen) OpenCommandSession(row.deviceServiceID);
  return 0;
}
