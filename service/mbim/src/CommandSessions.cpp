/*
 * Opens, closes and uses command sessions on the modem's device services, making asynchronous
 * calls look synchronous. Each exported function takes the client lock, gets the service from the
 * shared context, starts the call through g_CommandCompletions and waits for the matching answer.
 * QueryCommand() and SetCommand() first run OpenCommandSession(), which returns at once when the
 * session is open. Successful opens are noted in g_CommandSessions, the table that lets sessions
 * be reopened after a reconnect. The client lock stays held during the wait, so commands run one
 * after another.
 */
#include "service/CommandSessions.h"

#include <cstdio>
#include <cstring>
#include <cwchar>
#include <string>

#include "service/CommandCompletions.h"
#include "service/MbnClient.h"
#include "service/ServiceLog.h"
#include "win32/errors.h"
#include "win32/sync.h"

CommandSessionEntry g_CommandSessions[kCommandSessionRows] = {};

namespace {

// Set commands to these two services return S_OK once an answer arrives, whatever its status; see
// the end of SetCommand().
const wchar_t* kTracePortServiceId = L"{59a7f323-fe5a-4301-b185-b8ea9e6167b7}";
const wchar_t* kUsbProfileServiceId = L"{fa142322-166b-4fd9-89f0-99be90ae8e3d}";

void RecordOpenSession(LPCWSTR id) {
  CommandSessionEntry* row = FindFreeSessionEntry();
  if (!row) return;  // all rows taken: open, but not recorded
  // wcsncpy adds no terminator when the ID has 63 or more characters, so the last element is set
  // by hand. An ID in the form used above has 38 characters, braces included, and fits whole.
  std::wcsncpy(row->deviceServiceID, id, 63);
  row->deviceServiceID[63] = 0;
  row->inUse = 1;
  row->isOpen = 1;
}

void RecordClosedSession(LPCWSTR id) {
  // The row stays in use; only isOpen is cleared, so a reconnect does not reopen it.
  if (CommandSessionEntry* row = FindSessionEntry(id)) row->isOpen = 0;
}

// The HRESULT goes out through hr and the service comes back owned. Callers test both, since a
// call can succeed and still leave the pointer null.
ComPtr<IMbnDeviceService> DeviceService(IMbnDeviceServicesContext* context, LPCWSTR id, HRESULT* hr) {
  IMbnDeviceService* service = nullptr;
  *hr = context->GetDeviceService(id, &service);
  return ComPtr<IMbnDeviceService>::Adopt(SUCCEEDED(*hr) ? service : nullptr);
}

constexpr char kDumpHeading[] = "\t Command Data=\n";
// sizeof counts the closing zero, so one is taken off: 17 - 1 = 16 characters.
constexpr std::size_t kDumpHeadingLength = sizeof kDumpHeading - 1;

// One byte as "%02X " prints it, at `at`.
void PutHexByte(char* at, BYTE b) {
  // For 0x4F the high half gives '4' and the low half 'F', so "4F " is written, with no closing
  // zero.
  static constexpr char kDigits[] = "0123456789ABCDEF";
  at[0] = kDigits[b >> 4];
  at[1] = kDigits[b & 0x0F];
  at[2] = ' ';
}

// One write of the text to the console, flushed.
void WriteConsoleText(const std::string& text) {
  std::fwrite(text.data(), 1, text.size(), stdout);
  std::fflush(stdout);
}

// The payload as a VT_UI1 array; null with an E_OUTOFMEMORY result when it
// cannot be made.
SAFEARRAY* PayloadArray(uint32_t length, const uint8_t* data, bool echo, const char* name, const char* createFailed,
                        HRESULT* hr) {
  *hr = S_OK;
  // On success the caller owns the array and destroys it after the call.
  SAFEARRAY* array = SafeArrayCreateVector(VT_UI1, 0, length);
  if (!array) {
    VyxLog(createFailed, name);
    *hr = E_OUTOFMEMORY;
    return nullptr;
  }
  if (length > 0) {
    // The bytes go in at once; the console copy of them is gathered and
    // written at once too: a call per byte costs more than the command's
    // trip to the module.
    void* slots = nullptr;
    if (FAILED(SafeArrayAccessData(array, &slots))) {
      SafeArrayDestroy(array);
      if (echo) {
        WriteConsoleText(kDumpHeading);
        VyxLog("%s: SafeArrayPutElement FAILED\n", name);
      }
      *hr = E_OUTOFMEMORY;
      return nullptr;
    }
    if (data) std::memcpy(slots, data, length);
    SafeArrayUnaccessData(array);
  }
  if (echo) {
    // Three characters per byte after the heading: a 2-byte payload gives 16 + 6 = 22. The length
    // is widened first so that on a 64-bit build the product cannot wrap at 32 bits.
    std::string dump(kDumpHeadingLength + 3 * static_cast<std::size_t>(length), ' ');
    std::memcpy(dump.data(), kDumpHeading, kDumpHeadingLength);
    for (uint32_t i = 0; i < length; ++i)
      PutHexByte(dump.data() + kDumpHeadingLength + 3 * static_cast<std::size_t>(i), data ? data[i] : 0);
    WriteConsoleText(dump);
  }
  return array;
}

}  // namespace

// Rows not in use are skipped even when their text matches. After a disconnect, which clears inUse
// on open rows, their IDs are not found until they are recorded again.
CommandSessionEntry* FindSessionEntry(LPCWSTR id) {
  for (auto& row : g_CommandSessions)
    if (row.inUse && std::wcscmp(row.deviceServiceID, id) == 0) return &row;
  return nullptr;
}

// Null when the table is full. Rows live in a global array, so the returned pointer stays valid.
CommandSessionEntry* FindFreeSessionEntry() {
  for (auto& row : g_CommandSessions)
    if (!row.inUse) return &row;
  return nullptr;
}

extern "C" int32_t OpenCommandSession(const wchar_t* deviceServiceID) {
  // Recursive, because QueryCommand(), SetCommand() and ConnectInterface() call this while already
  // holding it.
  std::lock_guard<std::recursive_mutex> client(MbnClientLock());
  static const char* kName = "OpenCommandSession";
  ComPtr<IMbnDeviceServicesContext> context = g_MbnDeviceServicesContext.Get();
  if (!context) {
    VyxLog("%s: g_MbnDeviceServicesContext is NULL\n", kName);
    return kMbnNotSupported;
  }
  if (!deviceServiceID) return E_INVALIDARG;
  HRESULT hr;
  ComPtr<IMbnDeviceService> service = DeviceService(context.get(), deviceServiceID, &hr);
  if (FAILED(hr)) {
    VyxLog("%s: GetDeviceService FAILED: 0x%X\n", kName, static_cast<unsigned>(hr));
    return hr;
  }
  if (!service) {
    VyxLog("%s: pMbnDeviceService is NULL\n", kName);
    return kMbnNotSupported;
  }
  BOOL open = FALSE;
  hr = service->get_IsCommandSessionOpen(&open);
  if (FAILED(hr)) {
    VyxLog("%s: get_IsCommandSessionOpen FAILED: 0x%X\n", kName, static_cast<unsigned>(hr));
    return hr;
  }
  // Already open: no call is made and no row is recorded.
  if (open) return S_OK;

  ULONG requestId = 0;
  hr = g_CommandCompletions.Issue(
      CompletionKind::kOpenSession, [&](ULONG* rid) { return service->OpenCommandSession(rid); }, &requestId);
  if (FAILED(hr) && hr != E_PENDING) {
    VyxLog("%s: OpenCommandSession FAILED: 0x%X\n", kName, static_cast<unsigned>(hr));
    return hr;
  }
  HRESULT result = hr;
  // Other success codes have no slot to wait on, so they go straight back to the caller.
  if (hr == S_OK || hr == E_PENDING) {
    VyxLog("%s: OpenCommandSession call successful... waiting for callback\n", kName);
    CompletionResult done;
    const DWORD wait = g_CommandCompletions.Wait(CompletionKind::kOpenSession, requestId, kOpenSessionTimeoutMs, &done);
    if (wait != WAIT_OBJECT_0) {
      // A timeout, 258, becomes 0x80070102, a negative value that QueryCommand() and SetCommand()
      // see as a failed open.
      result = HResultFromWait(wait);
    } else if (FAILED(done.status)) {
      VyxLog("%s: g_MbnStatus FAILED: 0x%X\n", kName, static_cast<unsigned>(done.status));
      return done.status;
    } else {
      RecordOpenSession(deviceServiceID);
      result = done.status;
    }
  }
  VyxLog("%s: OpenCommandSession result: 0x%X\n", kName, static_cast<unsigned>(result));
  return result;
}

// The return value is 1 for closed and 0 for not closed, not an HRESULT.
extern "C" int CloseCommandSession(const wchar_t* deviceServiceID) {
  std::lock_guard<std::recursive_mutex> client(MbnClientLock());
  static const char* kName = "CloseCommandSession";
  ComPtr<IMbnDeviceServicesContext> context = g_MbnDeviceServicesContext.Get();
  if (!context || !deviceServiceID) return 0;
  HRESULT hr;
  ComPtr<IMbnDeviceService> service = DeviceService(context.get(), deviceServiceID, &hr);
  if (FAILED(hr)) {
    VyxLog("%s: GetDeviceService FAILED\n", kName);
    return 0;
  }
  if (!service) return 0;
  BOOL open = FALSE;
  hr = service->get_IsCommandSessionOpen(&open);
  if (FAILED(hr) && hr != E_PENDING) {
    VyxLog("%s: get_IsCommandSessionOpen FAILED\n", kName);
    return 0;
  }
  if (!open) return 1;
  VyxLog("%s: calling CloseCommandSession\n", kName);
  ULONG requestId = 0;
  hr = g_CommandCompletions.Issue(
      CompletionKind::kCloseSession, [&](ULONG* rid) { return service->CloseCommandSession(rid); }, &requestId);
  if (FAILED(hr) && hr != E_PENDING) {
    VyxLog("%s: CloseCommandSession call Failed\n", kName);
    return 0;
  }
  if (hr != S_OK && hr != E_PENDING) return 1;
  VyxLog("%s: CloseCommandSession call successful... waiting for callback\n", kName);
  CompletionResult done;
  if (g_CommandCompletions.Wait(CompletionKind::kCloseSession, requestId, kCloseSessionTimeoutMs, &done) !=
      WAIT_OBJECT_0) {
    VyxLog("%s: WAIT_OBJECT_0 FAILED\n", kName);
    return 0;
  }
  if (FAILED(done.status)) {
    VyxLog("%s: g_MbnStatus FAILED: 0x%X\n", kName, static_cast<unsigned>(done.status));
    return 0;
  }
  // Recorded only after the close was confirmed; on a failure or timeout isOpen stays set, so a
  // reconnect opens the session again.
  RecordClosedSession(deviceServiceID);
  return 1;
}

extern "C" int32_t QueryCommand(const wchar_t*, const wchar_t* deviceServiceID, uint32_t commandID, uint32_t length,
                                const uint8_t* pCommandData, uint32_t* pulResponseLength, uint8_t* pResponseData,
                                uint32_t timeout) {
  std::lock_guard<std::recursive_mutex> client(MbnClientLock());
  static const char* kName = "QueryCommand";
  HRESULT hr = OpenCommandSession(deviceServiceID);
  // Tests for negative values only. With no context the open returns the positive
  // kMbnNotSupported, which passes here and is caught by the context check below.
  if (hr < 0) {
    VyxLog("%s: OpenCommandSession FAILED: 0x%X\n", kName, static_cast<unsigned>(hr));
    return kMbnNotSupported;
  }
  ComPtr<IMbnDeviceServicesContext> context = g_MbnDeviceServicesContext.Get();
  if (!context) {
    VyxLog("%s: g_MbnDeviceServicesContext is NULL.\n", kName);
    return kMbnNotSupported;
  }
  // The ID cannot be null here: with a context present, a null ID made the open fail with
  // E_INVALIDARG.
  VyxLog("%s: deviceServiceID: %ls.\n", kName, deviceServiceID);
  ComPtr<IMbnDeviceService> service = DeviceService(context.get(), deviceServiceID, &hr);
  if (FAILED(hr)) {
    VyxLog("%s: g_MbnDeviceServicesContext->GetDeviceService Failed.0x%X\n", kName, static_cast<unsigned>(hr));
    return hr;
  }
  if (!service) return kMbnNotSupported;
  if (!pCommandData) VyxLog("%s: pCommandData = NULL\n", kName);
  if (!pResponseData) VyxLog("%s: pResponseData = NULL\n", kName);
  // A payload without its bytes is the caller's error: nothing is sent.
  if (length > 0 && !pCommandData) return E_POINTER;
  SAFEARRAY* array = nullptr;
  if (length > 0) {
    VyxLog("%s: Creating SafeArray for command data\n", kName);
    array = PayloadArray(length, pCommandData, false, kName, "%s: psaCommandData == NULL\n", &hr);
    if (!array) return hr;
  }
  if (!pulResponseLength) VyxLog("%s: pulResponseLength = NULL\n", kName);

  ULONG requestId = 0;
  hr = g_CommandCompletions.Issue(
      CompletionKind::kQuery, [&](ULONG* rid) { return service->QueryCommand(commandID, array, rid); }, &requestId);
  // Freed before the result is looked at, so none of the returns below has to do it.
  SafeArrayDestroy(array);
  if (FAILED(hr) && hr != E_PENDING) {
    VyxLog("%s: QueryCommand call FAILED: 0x%X\n", kName, static_cast<unsigned>(hr));
    return hr;
  }
  if (hr != S_OK && hr != E_PENDING) return hr;
  VyxLog("%s: QueryCommand call successful... waiting for callback -> requestID=%d\n", kName,
         static_cast<int>(requestId));
  CompletionResult done;
  // The client lock is still held here; Complete() itself takes only the completion table's own
  // lock, so the answer can get through.
  const DWORD wait = g_CommandCompletions.Wait(CompletionKind::kQuery, requestId, timeout, &done);
  if (wait != WAIT_OBJECT_0) return HResultFromWait(wait);
  if (FAILED(done.status)) {
    VyxLog("%s: g_MbnStatus FAILED: 0x%X\n", kName, static_cast<unsigned>(done.status));
    return done.status;
  }
  // The buffer's size is not passed in, so the caller must provide room for the longest answer
  // kept, kMaxAnswer bytes.
  if (pResponseData && !done.data.empty()) std::memcpy(pResponseData, done.data.data(), done.data.size());
  if (pulResponseLength) *pulResponseLength = static_cast<uint32_t>(done.data.size());
  return done.status;
}

extern "C" int32_t SetCommand(const wchar_t*, const wchar_t* deviceServiceID, uint32_t commandID, uint32_t length,
                              const uint8_t* pCommandData, uint32_t* pulResponseLength, uint8_t* pResponseData,
                              uint32_t timeout) {
  std::lock_guard<std::recursive_mutex> client(MbnClientLock());
  static const char* kName = "SetCommand";
  // Required here, unlike in QueryCommand(), and tested before a session is opened or anything is
  // sent.
  if (!pulResponseLength) return E_POINTER;
  HRESULT hr = OpenCommandSession(deviceServiceID);
  if (hr < 0) {
    VyxLog("%s: OpenCommandSession FAILED: 0x%X\n", kName, static_cast<unsigned>(hr));
    return kMbnNotSupported;
  }
  ComPtr<IMbnDeviceServicesContext> context = g_MbnDeviceServicesContext.Get();
  if (!context) {
    VyxLog("%s: g_MbnDeviceServicesContext is NULL\n", kName);
    return kMbnNotSupported;
  }
  ComPtr<IMbnDeviceService> service = DeviceService(context.get(), deviceServiceID, &hr);
  if (FAILED(hr)) {
    VyxLog("%s: GetDeviceService FAILED: 0x%X\n", kName, static_cast<unsigned>(hr));
    return hr;
  }
  if (length > 0 && !pCommandData) return E_POINTER;
  SAFEARRAY* array = nullptr;
  if (length > 0) {
    // Unlike a query, a set has its payload echoed to the console as hex.
    array = PayloadArray(length, pCommandData, true, kName, "%s: psaCommandData is NULL\n", &hr);
    if (!array) return hr;
  }
  if (!service) {
    // The array was made before this check, so it has to be freed on this return too.
    SafeArrayDestroy(array);
    VyxLog("%s: pMbnDeviceService is NULL\n", kName);
    return kMbnNotSupported;
  }
  ULONG requestId = 0;
  hr = g_CommandCompletions.Issue(
      CompletionKind::kSet, [&](ULONG* rid) { return service->SetCommand(commandID, array, rid); }, &requestId);
  SafeArrayDestroy(array);
  if (FAILED(hr) && hr != E_PENDING) {
    VyxLog("%s: SetCommand call FAILED\n", kName);
    return hr;
  }
  if (hr != S_OK && hr != E_PENDING) return hr;
  VyxLog("%s: SetCommand call successful: 0x%x... waiting for callback -> requestID=%d, timeout=%d\n", kName,
         static_cast<unsigned>(hr), static_cast<int>(requestId), static_cast<int>(timeout));
  CompletionResult done;
  const DWORD wait = g_CommandCompletions.Wait(CompletionKind::kSet, requestId, timeout, &done);
  if (wait != WAIT_OBJECT_0) return HResultFromWait(wait);
  // Placed after the wait result, so a timeout is still reported. On this path the response length
  // and buffer are not written.
  if (std::wcscmp(deviceServiceID, kTracePortServiceId) == 0 || std::wcscmp(deviceServiceID, kUsbProfileServiceId) == 0) {
    VyxLog("%s: SetCommand call successful... ignore the callback.\n", kName);
    return S_OK;
  }
  if (FAILED(done.status)) {
    VyxLog("%s: g_MbnStatus FAILED: 0x%X\n", kName, static_cast<unsigned>(done.status));
    return done.status;
  }
  *pulResponseLength = static_cast<uint32_t>(done.data.size());
  if (pResponseData && !done.data.empty()) std::memcpy(pResponseData, done.data.data(), done.data.size());
  return done.status;
}
