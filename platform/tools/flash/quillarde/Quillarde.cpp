// Quillarde.dll: the tool's access to the module: the host's device table,
// the switch into download mode over the module's MBIM firmware-update
// service, and the serial port of the flash port.
#include <fcntl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>

#include "flash/ToolEntries.h"
#include "com/bstr.h"
#include "com/com.h"
#include "com/com_ptr.h"
#include "mbn/connection_point.h"
#include "mbn/mbn_events.h"
#include "mbn/mbn_interfaces.h"
#include "com/safearray.h"
#include "win32/device_table.h"
#include "win32/errors.h"
#include "win32/handles.h"
#include "win32/sync.h"

namespace {

// SendBootMode asks the device-services context for this service; a module that does not offer it
// is reported as having no firmware-update service, and no command is sent.
constexpr const wchar_t* kFirmwareUpdateService = L"{0ED374CB-F835-4474-BC11-3B3FD76F5641}";
constexpr ULONG kBootModeCommand = 1;
// SendBootMode waits on these two bounds in turn, so a module that stays silent costs at most 5 +
// 10 = 15 seconds of event waiting.
constexpr DWORD kSessionWaitMs = 5000;
constexpr DWORD kCommandWaitMs = 10000;
constexpr DWORD kContextMask = 23;

// toupper is undefined for negative values other than EOF, so each character passes through
// unsigned char first.
std::string Upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// A null buffer or a size of zero or less drops the text; otherwise snprintf cuts it to size - 1
// characters and terminates it.
void CopyError(const char* text, char* error, int size) {
  if (error && size > 0) std::snprintf(error, static_cast<std::size_t>(size), "%s", text);
}

// Receives the completions of the firmware-update session.
class Sink final : public IMbnDeviceServicesEvents {
 public:
  // Both events start unsignalled and reset themselves when a wait is released. A completion that
  // arrives before its wait begins is therefore kept, and each one releases a single wait.
  Sink() : opened_(CreateEventW(nullptr, FALSE, FALSE, nullptr)), done_(CreateEventW(nullptr, FALSE, FALSE, nullptr)) {}
  HRESULT QueryInterface(REFIID riid, void** object) override {
    if (!object) return E_POINTER;
    *object = nullptr;
    if (riid != IID_IMbnDeviceServicesEvents) return E_NOINTERFACE;
    // The pointer handed out carries its own reference, which the receiver has to release.
    AddRef();
    *object = static_cast<IMbnDeviceServicesEvents*>(this);
    return S_OK;
  }
  ULONG AddRef() override { return ++refs_; }
  ULONG Release() override {
    // The new count is kept in a local because refs_ must not be read again after the decrement:
    // another thread's Release may already have deleted the object.
    const ULONG left = --refs_;
    if (left == 0) delete this;
    return left;
  }
  HRESULT OnOpenCommandSessionComplete(IMbnDeviceService*, HRESULT status, ULONG) override {
    // The status is stored before the event is set, so the thread woken by opened_ reads this
    // completion's result and not the initial E_FAIL.
    openStatus_.store(status);
    SetEvent(opened_);
    return S_OK;
  }
  HRESULT OnSetCommandComplete(IMbnDeviceService*, ULONG, SAFEARRAY*, HRESULT status, ULONG) override {
    setStatus_.store(status);
    SetEvent(done_);
    return S_OK;
  }
  HRESULT OnQuerySupportedCommandsComplete(IMbnDeviceService*, SAFEARRAY*, HRESULT, ULONG) override { return S_OK; }
  HRESULT OnCloseCommandSessionComplete(IMbnDeviceService*, HRESULT, ULONG) override { return S_OK; }
  HRESULT OnQueryCommandComplete(IMbnDeviceService*, ULONG, SAFEARRAY*, HRESULT, ULONG) override { return S_OK; }
  HRESULT OnEventNotification(IMbnDeviceService*, ULONG, SAFEARRAY*) override { return S_OK; }
  HRESULT OnOpenDataSessionComplete(IMbnDeviceService*, HRESULT, ULONG) override { return S_OK; }
  HRESULT OnCloseDataSessionComplete(IMbnDeviceService*, HRESULT, ULONG) override { return S_OK; }
  HRESULT OnWriteDataComplete(IMbnDeviceService*, HRESULT, ULONG) override { return S_OK; }
  HRESULT OnReadData(IMbnDeviceService*, SAFEARRAY*) override { return S_OK; }
  HRESULT OnInterfaceStateChange(BSTR, MBN_DEVICE_SERVICES_INTERFACE_STATE) override { return S_OK; }

  HANDLE opened() const { return opened_; }
  HANDLE done() const { return done_; }
  HRESULT openStatus() const { return openStatus_.load(); }
  HRESULT setStatus() const { return setStatus_.load(); }

 private:
  // Private, so that the object has to live on the heap and end through Release.
  ~Sink() {
    CloseHandle(opened_);
    CloseHandle(done_);
  }
  // The count begins at one for the creator; SendBootMode holds that reference from new until its
  // closing Release.
  std::atomic<ULONG> refs_{1};
  HANDLE opened_;
  HANDLE done_;
  std::atomic<HRESULT> openStatus_{E_FAIL};
  std::atomic<HRESULT> setStatus_{E_FAIL};
};

// The set of BootMode 1 with its Timeout; 0 when the module took it.
int SendBootMode(unsigned waitSeconds, const char*& why) {
  // The path runs from the managers through the first interface and its context to the service,
  // then to the sink, the session and the command. A failing step sets why and gives 1. The smart
  // pointers are locals of this function so that they release their objects before the caller
  // shuts COM down.
  ComPtr<IMbnInterfaceManager> interfaces;
  ComPtr<IMbnDeviceServicesManager> services;
  if (FAILED(CoCreateInstance(CLSID_MbnInterfaceManager, nullptr, kContextMask, IID_IMbnInterfaceManager,
                              reinterpret_cast<void**>(interfaces.Put()))) ||
      FAILED(CoCreateInstance(CLSID_MbnDeviceServicesManager, nullptr, kContextMask, IID_IMbnDeviceServicesManager,
                              reinterpret_cast<void**>(services.Put())))) {
    why = "no Mobile Broadband managers";
    return 1;
  }
  SAFEARRAY* list = nullptr;
  LONG low = 0, high = -1;
  ComPtr<IMbnInterface> first;
  if (SUCCEEDED(interfaces->GetInterfaces(&list)) && list) {
    // Only the element at the lower bound is used. SafeArrayGetElement returns an interface with a
    // reference of its own, which Adopt takes over, so first outlives the array destroyed below.
    IMbnInterface* element = nullptr;
    if (SUCCEEDED(SafeArrayGetLBound(list, 1, &low)) && SUCCEEDED(SafeArrayGetUBound(list, 1, &high)) &&
        high >= low && SUCCEEDED(SafeArrayGetElement(list, &low, &element)) && element)
      first = ComPtr<IMbnInterface>::Adopt(element);
    SafeArrayDestroy(list);
  }
  if (!first) {
    why = "no Mobile Broadband interface";
    return 1;
  }
  BSTR id = nullptr;
  ComPtr<IMbnDeviceServicesContext> context;
  ComPtr<IMbnDeviceService> service;
  if (FAILED(first->get_InterfaceID(&id))) {
    why = "no interface id";
    return 1;
  }
  // The result is kept and tested only after the id is freed, so the string is released on success
  // and on failure.
  const HRESULT got = services->GetDeviceServicesContext(id, context.Put());
  SysFreeString(id);
  if (FAILED(got) || FAILED(context->GetDeviceService(kFirmwareUpdateService, service.Put())) || !service) {
    why = "no firmware-update service";
    return 1;
  }
  ComPtr<IConnectionPointContainer> container;
  ComPtr<IConnectionPoint> point;
  if (FAILED(services->QueryInterface(IID_IConnectionPointContainer, reinterpret_cast<void**>(container.Put()))) ||
      FAILED(container->FindConnectionPoint(IID_IMbnDeviceServicesEvents, point.Put()))) {
    why = "no device-service events";
    return 1;
  }
  Sink* sink = new Sink;
  DWORD cookie = 0;
  int rc = 1;
  // The sink is connected before the session is requested; otherwise a quick completion would find
  // no listener and the wait would run out.
  if (SUCCEEDED(point->Advise(static_cast<IMbnDeviceServicesEvents*>(sink), &cookie))) {
    ULONG rid = 0;
    // Opening is asynchronous: a good return means only that the request was accepted, and the
    // outcome comes through the sink. The tests run left to right, so a refused request costs no
    // wait and the status is read only after its event.
    if (FAILED(service->OpenCommandSession(&rid)) || WaitForSingleObject(sink->opened(), kSessionWaitMs) != WAIT_OBJECT_0 ||
        sink->openStatus() != S_OK) {
      why = "the firmware-update session did not open";
    } else {
      SAFEARRAY* data = SafeArrayCreateVector(VT_UI1, 0, 8);
      auto* bytes = static_cast<unsigned char*>(data->pvData);
      // The payload is two 32-bit words, lowest byte first whatever the host's byte order. With
      // waitSeconds = 30 the eight bytes are 01 00 00 00 1E 00 00 00.
      const std::uint32_t words[2] = {1, waitSeconds};
      for (int i = 0; i < 8; ++i) bytes[i] = static_cast<unsigned char>(words[i / 4] >> (8 * (i % 4)));
      const HRESULT sent = service->SetCommand(kBootModeCommand, data, &rid);
      SafeArrayDestroy(data);
      if (FAILED(sent) || WaitForSingleObject(sink->done(), kCommandWaitMs) != WAIT_OBJECT_0 ||
          sink->setStatus() != S_OK)
        why = "the module did not take the boot mode";
      else
        rc = 0;
      // The module leaves the bus now; the session goes with it.
    }
    // Runs after success and after a failed session or command alike, and comes before the
    // creator's reference is dropped.
    point->Unadvise(cookie);
  } else {
    why = "the events could not be advised";
  }
  sink->Release();
  return rc;
}

}  // namespace

// Returns 1 for the first present device that passes both filters, otherwise 0. A null or empty
// filter passes everything. The id is looked for inside each hardware id without regard to case,
// while the name must occur in the friendly name with its exact case.
extern "C" __attribute__((visibility("default"))) int QuillardeFindPort(const char* hardwareId,
                                                                        const char* nameFragment, char* tty,
                                                                        int ttySize) {
  const std::string id = Upper(hardwareId ? hardwareId : "");
  const std::string name = nameFragment ? nameFragment : "";
  for (const auto& row : win32::devices::Load().devices) {
    if (!row.present) continue;
    const bool idMatches = id.empty() || std::any_of(row.hardwareIds.begin(), row.hardwareIds.end(), [&](const std::string& h) {
                             return Upper(h).find(id) != std::string::npos;
                           });
    if (!idMatches || (!name.empty() && row.friendlyName.find(name) == std::string::npos)) continue;
    // A row with an empty tty still counts as found, so a caller that needs the path must also
    // test the buffer.
    if (tty && ttySize > 0) std::snprintf(tty, static_cast<std::size_t>(ttySize), "%s", row.tty.c_str());
    return 1;
  }
  return 0;
}

extern "C" __attribute__((visibility("default"))) int QuillardeEnterDownloadMode(unsigned waitSeconds, char* error,
                                                                                 int errorSize) {
  // In the multithreaded apartment the completions can arrive on other threads while SendBootMode
  // blocks; a single-threaded one would need a message loop during the waits.
  if (FAILED(CoInitializeEx(nullptr, COINIT_MULTITHREADED))) {
    CopyError("the COM runtime did not start", error, errorSize);
    return 1;
  }
  const char* why = "";
  const int rc = SendBootMode(waitSeconds, why);
  CoUninitialize();
  // why points at a string literal, so it is still valid after SendBootMode has returned.
  if (rc) CopyError(why, error, errorSize);
  return rc;
}

extern "C" __attribute__((visibility("default"))) int QuillardeOpenPort(const char* tty) {
  if (!tty || !*tty) return -1;
  // O_NOCTTY keeps the port from becoming the process's controlling terminal, and O_NONBLOCK keeps
  // open from waiting for a carrier. The descriptor stays non-blocking, so whoever reads or writes
  // it must expect EAGAIN.
  const int fd = ::open(tty, O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return -1;
  // Only a terminal device is a port: the table's path may name anything.
  struct stat st {};
  termios t{};
  // tcgetattr serves twice: it fails on character devices that are not terminals, and it fills t
  // with the current settings that raw mode and the speed are then applied to.
  if (::fstat(fd, &st) != 0 || !S_ISCHR(st.st_mode) || ::tcgetattr(fd, &t) != 0) {
    ::close(fd);
    return -1;
  }
  ::cfmakeraw(&t);
  ::cfsetspeed(&t, B115200);
  ::tcsetattr(fd, TCSANOW, &t);
  // The caller owns the descriptor and gives it back through QuillardeClosePort.
  return fd;
}

extern "C" __attribute__((visibility("default"))) void QuillardeClosePort(int fd) {
  if (fd >= 0) ::close(fd);
}
