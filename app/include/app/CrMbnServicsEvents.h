// The workbench's receiver of Mobile Broadband device-service events. Its
// callbacks run on threads of the Mobile Broadband layer and meet the MBIM AT
// worker through three auto-reset events (session opened, session closed,
// command done) and the list of commands in flight.
#pragma once

#include <atomic>

#include "app/MbnCommandList.h"
#include "mbn/mbn_events.h"
#include "win32/types.h"

class CrMbnServicsEvents final : public IMbnDeviceServicesEvents {
 public:
  explicit CrMbnServicsEvents(MbnCommandList* commands);
  CrMbnServicsEvents(const CrMbnServicsEvents&) = delete;
  CrMbnServicsEvents& operator=(const CrMbnServicsEvents&) = delete;

  HRESULT QueryInterface(REFIID riid, void** object) override;
  ULONG AddRef() override;
  ULONG Release() override;

  HRESULT OnQuerySupportedCommandsComplete(IMbnDeviceService*, SAFEARRAY*, HRESULT, ULONG) override;
  HRESULT OnOpenCommandSessionComplete(IMbnDeviceService*, HRESULT status, ULONG requestID) override;
  HRESULT OnCloseCommandSessionComplete(IMbnDeviceService*, HRESULT status, ULONG requestID) override;
  HRESULT OnSetCommandComplete(IMbnDeviceService*, ULONG responseID, SAFEARRAY* data, HRESULT status,
                               ULONG requestID) override;
  HRESULT OnQueryCommandComplete(IMbnDeviceService*, ULONG responseID, SAFEARRAY* data, HRESULT status,
                                 ULONG requestID) override;
  HRESULT OnEventNotification(IMbnDeviceService*, ULONG, SAFEARRAY*) override;
  HRESULT OnOpenDataSessionComplete(IMbnDeviceService*, HRESULT, ULONG) override;
  HRESULT OnCloseDataSessionComplete(IMbnDeviceService*, HRESULT, ULONG) override;
  HRESULT OnWriteDataComplete(IMbnDeviceService*, HRESULT, ULONG) override;
  HRESULT OnReadData(IMbnDeviceService*, SAFEARRAY*) override;
  HRESULT OnInterfaceStateChange(BSTR, MBN_DEVICE_SERVICES_INTERFACE_STATE) override;

  HANDLE SessionOpenedEvent() const { return m_hOpenEvent; }
  HANDLE SessionClosedEvent() const { return m_hCloseEvent; }
  HANDLE CommandDoneEvent() const { return m_hSetEvent; }
  void ResetEvents();
  // The status of the last session-open completion.
  HRESULT LastOpenStatus() const { return m_lastOpenStatus.load(); }

 private:
  ~CrMbnServicsEvents();
  // Stores a completion for the waiting command: `keepLast` false drops the
  // array's last element (the set answer's terminating byte).
  void Complete(const char* name, SAFEARRAY* data, HRESULT status, ULONG requestID, bool keepLast);

  std::atomic<ULONG> m_nRef{1};
  HANDLE m_hOpenEvent = nullptr;
  HANDLE m_hCloseEvent = nullptr;
  HANDLE m_hSetEvent = nullptr;
  MbnCommandList* m_cmdList;
  std::atomic<HRESULT> m_lastOpenStatus{S_OK};
};
