/*
 * Sends reset requests to a network adapter's control interface with overlapped device I/O. Both
 * resets take one path: find the interface through the configuration manager, open it into
 * m_hDevice, send the control code, wait for a limited time, and close the handle again. m_hDevice
 * is the state the steps share, so an open has to come before a send and a close after it. A
 * request the driver accepts is waited for, or cancelled, before its OVERLAPPED block goes out of
 * scope.
 */
#include "service/NetAdapterIoControl.h"

#include <vector>

#include "service/ServiceLog.h"
#include "win32/cfgmgr.h"
#include "win32/devguid.h"
#include "win32/errors.h"
#include "win32/file_io.h"
#include "win32/handles.h"
#include "win32/sync.h"

CNetAdapterIoControl& CNetAdapterIoControl::GetInstance() {
  static CNetAdapterIoControl instance;
  return instance;
}

BOOL CNetAdapterIoControl::OpenNetAdapterDevice() {
  static const char* kName = "CNetAdapterIoControl::OpenNetAdapterDevice";
  VyxLog("%s ++\n", kName);
  const BOOL result = OpenNetAdapterInterface();
  VyxLog("%s --\n", kName);
  return result;
}

BOOL CNetAdapterIoControl::OpenNetAdapterInterface() {
  static const char* kName = "CNetAdapterIoControl::OpenNetAdapterInterface";
  VyxLog("%s ++\n", kName);
  BOOL result = FALSE;
  GUID classGuid = GUID_DEVINTERFACE_NET_ADAPTER_CONTROL;
  ULONG size = 0;
  // The size counts wide characters, not bytes, and includes the null that closes the list.
  CONFIGRET cr = CM_Get_Device_Interface_List_SizeW(&size, &classGuid, nullptr, CM_GET_DEVICE_INTERFACE_LIST_PRESENT);
  if (cr != CR_SUCCESS) {
    VyxLog("Error retrieving device interface list size: %d\n", static_cast<int>(cr));
  } else if (size <= 1) {
    // An empty list still holds its closing null, so a size of 1 means that no interface is
    // present.
    VyxLog("Error - No active device interfaces found\n");
  } else {
    std::vector<wchar_t> list(size, 0);
    cr = CM_Get_Device_Interface_ListW(&classGuid, nullptr, list.data(), size, CM_GET_DEVICE_INTERFACE_LIST_PRESENT);
    if (cr != CR_SUCCESS) {
      VyxLog("Error retrieving device interface list: %d\n", static_cast<int>(cr));
    } else {
      std::vector<std::wstring> paths;
      // The list is a run of null-ended strings closed by an empty one. For "ab", "cde" and the
      // closing null, p moves from offset 0 to 3 to 7, where the null ends the loop.
      for (const wchar_t* p = list.data(); p < list.data() + size && *p; p += paths.back().size() + 1)
        paths.emplace_back(p);
      VyxLog(paths.size() == 1 ? "Only one device interface instance found.\n"
                               : "More than one device interface instance found.\n");
      for (const auto& full : paths) {
        const std::wstring path = full.substr(0, 256);
        VyxLog("devicePath: %ls\n", path.c_str());
        // A handle opened for an earlier path is not kept twice.
        if (m_hDevice && m_hDevice != INVALID_HANDLE_VALUE) CloseHandle(m_hDevice);
        // Overlapped mode lets RetrieveRequest limit its wait and cancel; on a synchronous handle
        // DeviceIoControl itself would block until the driver is done.
        m_hDevice = CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                nullptr, OPEN_EXISTING, FILE_FLAG_OVERLAPPED, nullptr);
        if (m_hDevice == INVALID_HANDLE_VALUE) {
          VyxLog("CreateFile failed: %d", static_cast<int>(GetLastError()));
          continue;
        }
        VyxLog("CreateFile Success, path length is %d\n", static_cast<int>(path.size()));
        if (paths.size() == 1) break;
      }
      result = TRUE;
    }
  }
  VyxLog("%s --, bRet: %d\n", kName, result);
  return result;
}

// Returns TRUE once the driver has accepted the request. Whether it also finished in time is
// reported apart, through completed.
BOOL CNetAdapterIoControl::SendSyncDeviceRequest(DWORD code, LPVOID input, DWORD inputSize, LPVOID output,
                                                 DWORD outputSize, BOOL* completed) {
  VyxLog("SendSyncDeviceRequest++\n");
  // Output is meaningful only after completion, so a caller that passes an output buffer must also
  // take the completion flag.
  if (!completed && (output || outputSize)) {
    VyxLog("pBytesReturned is required for read operation!\n");
    return FALSE;
  }
  // Manual reset, because the event may be waited on twice: by WaitForSingleObject and, after a
  // cancel, inside GetOverlappedResult.
  HANDLE event = CreateEventExW(nullptr, nullptr, CREATE_EVENT_MANUAL_RESET, EVENT_ALL_ACCESS);
  if (!event) {
    VyxLog("SendSyncDeviceRequest--: CreateEventEx failed: %d\n", static_cast<int>(GetLastError()));
    return FALSE;
  }
  OVERLAPPED overlapped{};
  overlapped.hEvent = event;
  BOOL result = FALSE;
  DWORD returned = 0;
  // FALSE with ERROR_IO_PENDING is the normal start of an overlapped request. One that finishes at
  // once signals the event too, so both cases go on to RetrieveRequest.
  if (DeviceIoControl(m_hDevice, code, input, inputSize, output, outputSize, &returned, &overlapped) ||
      GetLastError() == ERROR_IO_PENDING) {
    VyxLog("DeviceIoControl OK\n");
    const BOOL done = RetrieveRequest(m_hDevice, &overlapped, FALSE);
    if (completed) *completed = done;
    result = TRUE;
  } else {
    VyxLog("SendSyncDeviceRequest--: DeviceIoControl failed: %d\n", static_cast<int>(GetLastError()));
  }
  ResetEvent(event);
  CloseHandle(event);
  VyxLog("SendSyncDeviceRequest--\n");
  return result;
}

// Waits for one request and returns TRUE only if it succeeded. With a limited wait, a request that
// is still running is cancelled and waited out, so the caller may then release the event and the
// OVERLAPPED block.
BOOL CNetAdapterIoControl::RetrieveRequest(HANDLE handle, OVERLAPPED* overlapped, BOOL waitWithoutLimit) {
  VyxLog("RetrieveRequest ++\n");
  const DWORD wait = WaitForSingleObject(overlapped->hEvent, waitWithoutLimit ? INFINITE : kRequestWaitMs);
  DWORD bytes = 0;
  if (wait == WAIT_OBJECT_0 && GetOverlappedResult(handle, overlapped, &bytes, FALSE)) {
    VyxLog("RetrieveRequest-- GetOverlappedResult: OK, bytes transferred: %d \n", static_cast<int>(bytes));
    return TRUE;
  }
  VyxLog("RetrieveRequest-- GetOverlappedResult failed: %d \n", static_cast<int>(GetLastError()));
  if (!waitWithoutLimit) {
    // The cancel also fails when the request has ended in the meantime; the blocking call below
    // then returns at once.
    if (!CancelIoEx(handle, overlapped))
      VyxLog("RetrieveRequest: CancelIoEx GetLastError: %d \n", static_cast<int>(GetLastError()));
    // The overlapped block and its event stay valid until the cancelled
    // request has ended.
    GetOverlappedResult(handle, overlapped, &bytes, TRUE);
  }
  return FALSE;
}

// Works on a copy of the handle, so the callers clear m_hDevice themselves.
void CNetAdapterIoControl::TearDownDeviceInterface(HANDLE handle) {
  VyxLog("TearDownDeviceInterface++\n");
  if (handle && handle != INVALID_HANDLE_VALUE) CloseHandle(handle);
  VyxLog("TearDownDeviceInterface--\n");
}

void CNetAdapterIoControl::CloseNetAdapterDevice() {
  VyxLog("CloseNetAdapterDevice ++\n");
  TearDownDeviceInterface(m_hDevice);
  m_hDevice = nullptr;  // never closed twice
  VyxLog("CloseNetAdapterDevice --\n");
}

void CNetAdapterIoControl::CloseDevice() {
  VyxLog("CloseDevice ++\n");
  TearDownDeviceInterface(m_hDevice);
  m_hDevice = nullptr;
  VyxLog("CloseDevice --\n");
}

// Runs one open, send and close cycle. codeLine is a printf format whose single %s receives name.
// A failed send still reaches the close, so the handle does not outlive the call.
bool CNetAdapterIoControl::Trigger(const char* name, DWORD code, const char* codeLine) {
  VyxLog("%s ++\n", name);
  if (!OpenNetAdapterDevice()) {
    VyxLog("%s--: OpenNetAdapterDevice Failed\n", name);
    return false;
  }
  VyxLog(codeLine, name);
  DWORD input = 0, output = 0;
  BOOL completed = FALSE;
  bool result = true;
  if (!SendSyncDeviceRequest(code, &input, sizeof input, &output, sizeof output, &completed)) {
    VyxLog("%s--: SendSyncDeviceRequest Failed\n", name);
    result = false;
  }
  CloseNetAdapterDevice();
  VyxLog("%s --\n", name);
  return result;
}

bool CNetAdapterIoControl::TriggerFLDR() {
  return Trigger("CNetAdapterIoControl::TriggerFLDR", IOCTL_MFFD_WARM_RESET, "%s: Trigger IOCTL_MFFD_WARM_RESET.\n");
}

bool CNetAdapterIoControl::TriggerPLDR() {
  return Trigger("CNetAdapterIoControl::TriggerPLDR", IOCTL_MFFD_COLD_RESET, "%s: Trigger IOCTL_MFFD_COLD_RESET.\n");
}
