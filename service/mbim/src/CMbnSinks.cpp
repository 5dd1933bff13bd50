/*
 * Takes the device-service callbacks of Mobile Broadband and hands their results to the threads
 * that wait for them. A command or session completion stores its status in g_MbnStatus, is
 * recorded in g_CommandCompletions under its kind and request ID, and then sets its event; in that
 * order a woken thread finds the answer already recorded. The client's callbacks, mask and read
 * buffer share lock_, which is dropped before a client is called. CreateSinkEvents has to run
 * before a completion can wake a waiter, since Signal skips an event that does not exist.
 */
#include "service/CMbnSinks.h"

#include <cstdio>
#include <cstring>
#include <cwchar>
#include <vector>

#include "service/CommandCompletions.h"
#include "service/EventRecorder.h"
#include "service/MbimResponseLog.h"
#include "service/MbnClient.h"
#include "service/ServiceLog.h"
#include "win32/errors.h"
#include "win32/sync.h"

std::atomic<HANDLE> g_hSetRadioEvent{nullptr};

namespace {

MbnComHolder<IUnknown> g_ExtraObject;

void Signal(const std::atomic<HANDLE>& event) {
  if (HANDLE h = event.load()) SetEvent(h);
}

// The bytes of a VT_UI1 array through direct access, at most `limit`.
bool AccessBytes(SAFEARRAY* data, std::size_t limit, std::vector<BYTE>* out, std::size_t* count) {
  void* raw = nullptr;
  // A missing or unreadable array returns false and leaves *count as the caller set it, so callers
  // start it at 0.
  if (!data || FAILED(SafeArrayAccessData(data, &raw))) return false;
  LONG lower = 0, upper = -1;
  SafeArrayGetLBound(data, 1, &lower);
  SafeArrayGetUBound(data, 1, &upper);
  // Both bounds are inclusive: 0 and 15 make 16 elements, 0 and -1 make none. The sum is done in
  // long long because the span of two LONGs can overflow a LONG.
  const long long n = static_cast<long long>(upper) - lower + 1;
  *count = n > 0 ? static_cast<std::size_t>(n) : 0;
  const auto* bytes = static_cast<const BYTE*>(raw);
  // The copy stops at the limit while *count keeps the full length: 10 elements with a limit of 4
  // give 4 bytes and a count of 10.
  out->assign(bytes, bytes + std::min(*count, limit));
  SafeArrayUnaccessData(data);
  return true;
}

void AppendToResponseLog(const std::vector<BYTE>& bytes) {
  // A file that cannot be written leaves the answer in the buffers; nothing
  // is reported.
  AppendToMbimResponseLog(bytes.data(), bytes.size());
}

}  // namespace

CMbnSinks::CMbnSinks() {
  // Clients are given this text as the interface id until SetInterfaceId replaces it.
  std::wcscpy(interfaceId_, L"Unknown");
  std::memset(readData_, 0, sizeof readData_);
  // The completion events are created later, by the connection.
  g_hQueryEvent = nullptr;
  g_hOpenSessionEvent = nullptr;
  g_hCloseSessionEvent = nullptr;
  g_hSetEvent = nullptr;
  g_hRadioEvent = nullptr;
  g_hConnectEvent = nullptr;
}

CMbnSinks::~CMbnSinks() = default;

HRESULT CMbnSinks::QueryInterface(REFIID riid, void** object) {
  if (!object) return E_POINTER;
  *object = nullptr;
  // IUnknown has to come from one fixed base, here the radio events, because COM compares IUnknown
  // pointers to tell whether two interfaces belong to the same object.
  if (riid == IID_IUnknown || riid == IID_IMbnRadioEvents)
    *object = static_cast<IMbnRadioEvents*>(this);
  else if (riid == IID_IMbnRegistrationEvents)
    *object = static_cast<IMbnRegistrationEvents*>(this);
  else if (riid == IID_IMbnSignalEvents)
    *object = static_cast<IMbnSignalEvents*>(this);
  else if (riid == IID_IMbnInterfaceEvents)
    *object = static_cast<IMbnInterfaceEvents*>(this);
  else if (riid == IID_IMbnInterfaceManagerEvents)
    *object = static_cast<IMbnInterfaceManagerEvents*>(this);
  else if (riid == IID_IMbnConnectionManagerEvents)
    *object = static_cast<IMbnConnectionManagerEvents*>(this);
  else if (riid == IID_IMbnConnectionEvents)
    *object = static_cast<IMbnConnectionEvents*>(this);
  else if (riid == IID_IMbnDeviceServicesEvents)
    *object = static_cast<IMbnDeviceServicesEvents*>(this);
  else
    return E_NOINTERFACE;
  // Reached only when an interface matched; an unknown id returns with a null pointer and the
  // count unchanged.
  AddRef();
  return S_OK;
}

ULONG CMbnSinks::AddRef() { return static_cast<ULONG>(++refs_); }
// Reaching zero does not delete the sink, so its lifetime is decided by whoever created it, not by
// the reference count.
ULONG CMbnSinks::Release() { return static_cast<ULONG>(--refs_); }

HRESULT CMbnSinks::OnQuerySupportedCommandsComplete(IMbnDeviceService*, SAFEARRAY* commandIDList, HRESULT status,
                                                    ULONG) {
  if (commandIDList) {
    LONG lower = 0, upper = 0;
    // The bounds serve only as a check: a list that cannot be read leaves g_MbnStatus as it was.
    // The command ids themselves are not used.
    if (FAILED(SafeArrayGetLBound(commandIDList, 1, &lower)) || FAILED(SafeArrayGetUBound(commandIDList, 1, &upper)))
      return S_OK;
  }
  g_MbnStatus = status;
  return S_OK;
}

HRESULT CMbnSinks::OnOpenCommandSessionComplete(IMbnDeviceService* deviceService, HRESULT status, ULONG requestID) {
  // Held whatever the status says, so test g_MbnStatus or the recorded completion, not the
  // presence of the object, to learn whether the session opened.
  g_MbnDeviceService.Hold(deviceService);
  g_MbnStatus = status;
  VyxLog("   *****Received OnOpenCommandSessionComplete Event\n");
  g_CommandCompletions.Complete(CompletionKind::kOpenSession, requestID, status, nullptr, 0);
  Signal(g_hOpenSessionEvent);
  return S_OK;
}

HRESULT CMbnSinks::OnCloseCommandSessionComplete(IMbnDeviceService*, HRESULT status, ULONG requestID) {
  g_MbnStatus = status;
  VyxLog("   *****Received OnCloseCommandSessionComplete Event\n");
  g_CommandCompletions.Complete(CompletionKind::kCloseSession, requestID, status, nullptr, 0);
  Signal(g_hCloseSessionEvent);
  return S_OK;
}

HRESULT CMbnSinks::OnSetCommandComplete(IMbnDeviceService*, ULONG, SAFEARRAY* deviceServiceData, HRESULT status,
                                        ULONG requestID) {
  VyxLog("\t *****Received OnSetCommandComplete Event: 0x%X\n", static_cast<unsigned>(status));
  g_MbnStatus = status;
  std::vector<BYTE> bytes;
  std::size_t count = 0;
  // The result may be ignored: without data the vector stays empty and the completion below still
  // delivers the status with zero bytes.
  AccessBytes(deviceServiceData, CommandCompletions::kMaxAnswer, &bytes, &count);
  // Only the answer of the set command that waits for it reaches log.txt:
  // a late answer would mix into the next request's.
  g_CommandCompletions.Complete(CompletionKind::kSet, requestID, status, bytes.data(), bytes.size(),
                                [&] { AppendToResponseLog(bytes); });
  Signal(g_hSetEvent);
  return S_OK;
}

HRESULT CMbnSinks::OnQueryCommandComplete(IMbnDeviceService* deviceService, ULONG, SAFEARRAY* deviceServiceData,
                                          HRESULT status, ULONG requestID) {
  std::vector<BYTE> bytes;
  // A failed query skips the data, so its completion carries the status and no bytes.
  if (status == S_OK && deviceServiceData) {
    LONG lower = 0, upper = 0;
    if (FAILED(SafeArrayGetLBound(deviceServiceData, 1, &lower)) ||
        FAILED(SafeArrayGetUBound(deviceServiceData, 1, &upper)))
      return S_OK;
    long long count = static_cast<long long>(upper) - lower + 1;
    if (count < 0) count = 0;
    if (count > 0) {
      std::printf("Query command data:\n");
      for (LONG i = lower; i <= upper; ++i) {
        BYTE b = 0;
        // An element that cannot be read is skipped, so the recorded answer can be shorter than
        // the count logged below.
        if (FAILED(SafeArrayGetElement(deviceServiceData, &i, &b))) continue;
        std::printf("%02X ", b);
        if (bytes.size() < CommandCompletions::kMaxAnswer) bytes.push_back(b);
      }
    }
    std::printf("\n");
    std::fflush(stdout);
    VyxLog("\t NumElements = %d\n", static_cast<int>(count));
  }
  g_MbnDeviceService.Hold(deviceService);
  g_MbnStatus = status;
  g_CommandCompletions.Complete(CompletionKind::kQuery, requestID, status, bytes.data(), bytes.size());
  Signal(g_hQueryEvent);
  return S_OK;
}

HRESULT CMbnSinks::OnEventNotification(IMbnDeviceService*, ULONG eventID, SAFEARRAY* deviceServiceData) {
  std::vector<BYTE> bytes;
  std::size_t count = 0;
  // An event belongs to no request, so it is only logged: no completion is recorded and no waiter
  // is woken.
  if (!AccessBytes(deviceServiceData, CommandCompletions::kMaxAnswer, &bytes, &count)) return E_INVALIDARG;
  // Kept out of log.txt, which holds the answer of the AT request in
  // progress.
  VyxLog("\t *****Received OnEventNotification Event: id %lu, %zu bytes\n", static_cast<unsigned long>(eventID),
         count);
  return S_OK;
}

HRESULT CMbnSinks::OnOpenDataSessionComplete(IMbnDeviceService* deviceService, HRESULT status, ULONG) {
  g_MbnDeviceService.Hold(deviceService);
  g_MbnStatus = status;
  WriteHistoryLine("   *****Received OnOpenDataSessionComplete Event\n");
  return S_OK;
}

HRESULT CMbnSinks::OnCloseDataSessionComplete(IMbnDeviceService*, HRESULT status, ULONG) {
  g_MbnStatus = status;
  WriteHistoryLine("   *****Received OnCloseDataSessionComplete Event\n");
  return S_OK;
}

HRESULT CMbnSinks::OnWriteDataComplete(IMbnDeviceService*, HRESULT, ULONG) { return S_OK; }

HRESULT CMbnSinks::OnReadData(IMbnDeviceService* deviceService, SAFEARRAY* deviceServiceData) {
  VyxLog("\t *****Received OnReadData Event\n");
  MbnClientCallback callback;
  WCHAR interfaceId[64];
  std::vector<BYTE> copy;
  {
    std::lock_guard<std::mutex> lock(lock_);
    // Cleared first, so that a null or empty array reaches the client as zero bytes and not as the
    // previous block again.
    readDataCount_ = 0;
    if (deviceServiceData) {
      LONG lower = 0, upper = 0;
      if (FAILED(SafeArrayGetLBound(deviceServiceData, 1, &lower)) ||
          FAILED(SafeArrayGetUBound(deviceServiceData, 1, &upper)))
        return S_OK;
      const long long count = static_cast<long long>(upper) - lower + 1;
      if (count > 0) {
        VyxLog("\t Response = ");
        for (LONG i = lower; i <= upper; ++i) {
          BYTE b = 0;
          if (FAILED(SafeArrayGetElement(deviceServiceData, &i, &b))) continue;
          VyxLog("%02X ", b);
          // Bytes beyond kReadDataSize are still logged but not stored, and the client does not
          // receive them.
          if (readDataCount_ < kReadDataSize) readData_[readDataCount_++] = b;
        }
        VyxLog("\n");
        VyxLog("\t NumElements = %d\n", static_cast<int>(count));
      }
    }
    // Callback, id and data are copied under the lock and used after it is released. The mutex is
    // not recursive, so a client that called SetDataCallback or ReadDataCount from inside its
    // callback would otherwise block itself.
    callback = dataCallback_;
    std::wcscpy(interfaceId, interfaceId_);
    copy.assign(readData_, readData_ + readDataCount_);
  }
  if (callback && deviceService) {
    BSTR id = nullptr;
    deviceService->get_DeviceServiceID(&id);
    // The id stays null when it cannot be fetched and then becomes an empty text. The copy is made
    // before the BSTR is freed.
    std::wstring serviceId = id ? std::wstring(id).substr(0, 256) : std::wstring();
    SysFreeString(id);
    // The pointers lead to local copies, so the client may use them only until its callback
    // returns.
    callback(interfaceId, 256, serviceId.c_str(), 0, copy.data(), static_cast<DWORD>(copy.size()));
  }
  return S_OK;
}

HRESULT CMbnSinks::OnInterfaceStateChange(BSTR, MBN_DEVICE_SERVICES_INTERFACE_STATE) { return S_OK; }

int CMbnSinks::SetInterfaceId(LPCWSTR id) {
  std::lock_guard<std::mutex> lock(lock_);
  std::wcsncpy(interfaceId_, id ? id : L"", 63);
  // wcsncpy adds no terminator when the id has 63 characters or more, so the last place is set by
  // hand.
  interfaceId_[63] = 0;
  return 1;
}

void CMbnSinks::Notify(DWORD maskBit, DWORD eventClass, DWORD code, const wchar_t* interfaceId) {
  MbnClientCallback callback;
  WCHAR id[64];
  {
    std::lock_guard<std::mutex> lock(lock_);
    // The bit must be in the client's mask: with mask 9 (1 + 8) a call for bit 8 goes through and
    // one for bit 2 ends here.
    if (!(clientMask_ & maskBit) || !clientCallback_) return;
    callback = clientCallback_;
    // A null id means the stored one; an arriving interface passes its own.
    std::wcsncpy(id, interfaceId ? interfaceId : interfaceId_, 63);
    id[63] = 0;
  }
  callback(id, eventClass, nullptr, code, nullptr, 0);
}

void CMbnSinks::NotifyTested(HANDLE event, DWORD maskBit, DWORD eventClass, DWORD code) {
  {
    std::lock_guard<std::mutex> lock(lock_);
    // Tested before the wait, so that a notification nobody asked for does not use up the event's
    // signal. The lock is released again because Notify takes it itself.
    if (!(clientMask_ & maskBit) || !clientCallback_) return;
  }
  // The zero-time wait consumes the signal it finds.
  if (event && WaitForSingleObject(event, 0) == WAIT_OBJECT_0) Notify(maskBit, eventClass, code);
}

bool CMbnSinks::ClientWants(DWORD maskBit) const {
  std::lock_guard<std::mutex> lock(lock_);
  return (clientMask_ & maskBit) && clientCallback_;
}

int CMbnSinks::SetClientCallback(DWORD classMask, MbnClientCallback callback) {
  std::lock_guard<std::mutex> lock(lock_);
  // Mask and callback change under one lock, so Notify cannot pair a new mask with an old
  // callback. A null callback turns notifications off, but a call that has already copied the old
  // pointer can still arrive.
  clientMask_ = classMask;
  clientCallback_ = callback;
  return 1;
}

int CMbnSinks::SetDataCallback(MbnClientCallback callback) {
  std::lock_guard<std::mutex> lock(lock_);
  dataCallback_ = callback;
  return 1;
}

DWORD CMbnSinks::ReadDataCount() const {
  std::lock_guard<std::mutex> lock(lock_);
  return readDataCount_;
}

HRESULT CreateSinkEvents() {
  for (std::atomic<HANDLE>* event : {&g_hOpenSessionEvent, &g_hSetEvent, &g_hConnectEvent, &g_hQueryEvent,
                                     &g_hCloseSessionEvent, &g_hSetRadioEvent, &g_hRadioEvent}) {
    // Existing events are kept, so a repeated call creates just the missing ones, also after an
    // earlier call failed halfway.
    if (event->load()) continue;
    // Auto-reset and initially unset: one signal releases one waiting thread, and a signal set
    // before the wait begins is kept for it.
    HANDLE h = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    // Puts the Win32 error into HRESULT form: error 8 becomes 0x80070008, which is negative and so
    // fails a FAILED test.
    if (!h) return static_cast<HRESULT>(0x80070000u + GetLastError());
    event->store(h);
  }
  return 0;
}

HRESULT CloseGlobalEvent() {
  for (std::atomic<HANDLE>* event : {&g_hOpenSessionEvent, &g_hSetEvent, &g_hConnectEvent, &g_hQueryEvent,
                                     &g_hCloseSessionEvent, &g_hSetRadioEvent, &g_hRadioEvent})
    if (HANDLE h = event->exchange(nullptr)) CloseHandle(h);
  return 0;
}

void HoldExtraObject(IUnknown* object) { g_ExtraObject.Hold(object); }
void ReleaseExtraObject() { g_ExtraObject.Release(); }
