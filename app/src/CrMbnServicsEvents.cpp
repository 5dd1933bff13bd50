/*
 * Turns the device-service callbacks of the Windows mobile broadband API into events that a
 * command's thread can wait on. Open and close completions signal their own events, while set and
 * query completions go through Complete, which files the answer in the shared command list and
 * then signals the command event. A waiter calls ResetEvents, starts its request, waits, and reads
 * the outcome from the list or from the stored open status. The list is borrowed and must outlive
 * this object, which deletes itself with its last reference.
 */
#include "app/CrMbnServicsEvents.h"

#include <cstring>
#include <vector>

#include "MbnClientLog.h"
#include "com/safearray.h"
#include "win32/handles.h"
#include "win32/sync.h"

// The events are auto-reset and start unsignaled, so one SetEvent satisfies one wait and that wait
// clears it again.
CrMbnServicsEvents::CrMbnServicsEvents(MbnCommandList* commands)
    : m_hOpenEvent(CreateEventW(nullptr, FALSE, FALSE, nullptr)),
      m_hCloseEvent(CreateEventW(nullptr, FALSE, FALSE, nullptr)),
      m_hSetEvent(CreateEventW(nullptr, FALSE, FALSE, nullptr)),
      m_cmdList(commands) {}

CrMbnServicsEvents::~CrMbnServicsEvents() {
  for (HANDLE h : {m_hOpenEvent, m_hCloseEvent, m_hSetEvent})
    if (h) CloseHandle(h);
}

HRESULT CrMbnServicsEvents::QueryInterface(REFIID riid, void** object) {
  if (!object) return E_POINTER;
  *object = nullptr;
  if (riid != IID_IMbnDeviceServicesEvents) return E_NOINTERFACE;
  AddRef();
  *object = static_cast<IMbnDeviceServicesEvents*>(this);
  return S_OK;
}

ULONG CrMbnServicsEvents::AddRef() { return ++m_nRef; }

ULONG CrMbnServicsEvents::Release() {
  // The count is copied first because the member must not be read after the delete.
  const ULONG left = --m_nRef;
  if (left == 0) delete this;
  return left;
}

// Drops signals left by a request whose waiter gave up; otherwise the next wait would end at once
// on that earlier completion.
void CrMbnServicsEvents::ResetEvents() {
  for (HANDLE h : {m_hOpenEvent, m_hCloseEvent, m_hSetEvent}) ResetEvent(h);
}

HRESULT CrMbnServicsEvents::OnOpenCommandSessionComplete(IMbnDeviceService*, HRESULT status, ULONG requestID) {
  MbnClientLog(3, "OnOpenCommandSessionComplete, requestID = %d", static_cast<int>(requestID));
  // Stored before the event is set, so that the woken thread reads the status of this open and not
  // of the one before.
  m_lastOpenStatus.store(status);
  SetEvent(m_hOpenEvent);
  return S_OK;
}

HRESULT CrMbnServicsEvents::OnCloseCommandSessionComplete(IMbnDeviceService*, HRESULT, ULONG requestID) {
  MbnClientLog(3, "OnCloseCommandSessionComplete, requestID = %d", static_cast<int>(requestID));
  SetEvent(m_hCloseEvent);
  return S_OK;
}

void CrMbnServicsEvents::Complete(const char* name, SAFEARRAY* data, HRESULT status, ULONG requestID,
                                  bool keepLast) {
  MbnClientLog(3, "%s, requestID = %d", name, static_cast<int>(requestID));
  // Any status other than S_OK fails the command, including success codes such as S_FALSE, and the
  // data is not looked at.
  if (status != S_OK) {
    MbnClientLog(1, "%s-status-not-ok", name);
    // The waiter learns at once that its command failed.
    if (m_cmdList->Complete(requestID, true, {})) SetEvent(m_hSetEvent);
    return;
  }
  std::vector<unsigned char> bytes;
  LONG low = 0, high = -1;
  void* raw = nullptr;
  // The checks run left to right with the access last, so the array is locked exactly when all of
  // them succeeded.
  const bool readable = data && SUCCEEDED(SafeArrayGetLBound(data, 1, &low)) &&
                        SUCCEEDED(SafeArrayGetUBound(data, 1, &high)) && SUCCEEDED(SafeArrayAccessData(data, &raw));
  if (readable) {
    // With bounds 0 to 9 a query yields 9 - 0 + 1 = 10 bytes, while a set command yields 9 and
    // leaves the last element out.
    const LONG count = high - low + (keepLast ? 1 : 0);
    if (count > 0) bytes.assign(static_cast<unsigned char*>(raw), static_cast<unsigned char*>(raw) + count);
    SafeArrayUnaccessData(data);
  } else {
    // The command is still completed below, with an empty answer, so its waiter need not run into
    // its time-out.
    MbnClientLog(1, "SafeArrayAccessData");
  }
  if (keepLast) MbnClientLog(1, "OnQueryCommandComplete recive len=[%d]", static_cast<int>(bytes.size()));
  if (!m_cmdList->Complete(requestID, false, std::move(bytes))) {
    MbnClientLog(1, "%s-no-match-command", name);
    return;
  }
  // Signaled only once the record is marked done, because the waiter looks in the list as soon as
  // it wakes.
  SetEvent(m_hSetEvent);
}

HRESULT CrMbnServicsEvents::OnSetCommandComplete(IMbnDeviceService*, ULONG, SAFEARRAY* data, HRESULT status,
                                                 ULONG requestID) {
  Complete("OnSetCommandComplete", data, status, requestID, false);
  return S_OK;
}

HRESULT CrMbnServicsEvents::OnQueryCommandComplete(IMbnDeviceService*, ULONG, SAFEARRAY* data, HRESULT status,
                                                   ULONG requestID) {
  Complete("OnQueryCommandComplete", data, status, requestID, true);
  return S_OK;
}

HRESULT CrMbnServicsEvents::OnQuerySupportedCommandsComplete(IMbnDeviceService*, SAFEARRAY*, HRESULT, ULONG) {
  return S_OK;
}
HRESULT CrMbnServicsEvents::OnEventNotification(IMbnDeviceService*, ULONG, SAFEARRAY*) { return S_OK; }
HRESULT CrMbnServicsEvents::OnOpenDataSessionComplete(IMbnDeviceService*, HRESULT, ULONG) { return S_OK; }
HRESULT CrMbnServicsEvents::OnCloseDataSessionComplete(IMbnDeviceService*, HRESULT, ULONG) { return S_OK; }
HRESULT CrMbnServicsEvents::OnWriteDataComplete(IMbnDeviceService*, HRESULT, ULONG) { return S_OK; }
HRESULT CrMbnServicsEvents::OnReadData(IMbnDeviceService*, SAFEARRAY*) { return S_OK; }
HRESULT CrMbnServicsEvents::OnInterfaceStateChange(BSTR, MBN_DEVICE_SERVICES_INTERFACE_STATE) { return S_OK; }
