// The service's one receiver of Mobile Broadband events, on all eight event
// interfaces. Its device-services callbacks hand each completion to the
// call waiting for it (by request id) with the answer bytes, at most 4096;
// a set answer is also appended to "log.txt" in the install folder when a
// set command waits for it. Its lifetime belongs to the client frame: the
// reference count never frees it, and it is deleted only after every advice
// on it was withdrawn (withdrawing waits for running callbacks).
#pragma once

#include <atomic>
#include <mutex>

#include "mbn/mbn_events.h"
#include "win32/types.h"

// Optional client notification: interface id, event class, device-service
// id or null, event code, data or null, data length.
using MbnClientCallback = void (*)(LPCWSTR interfaceId, DWORD eventClass, LPCWSTR deviceServiceId, DWORD code,
                                   const BYTE* data, DWORD length);

// Created only by CreateSinkEvents, which nothing calls.
extern std::atomic<HANDLE> g_hSetRadioEvent;

class CMbnSinks : public IMbnRadioEvents,
                  public IMbnRegistrationEvents,
                  public IMbnSignalEvents,
                  public IMbnInterfaceEvents,
                  public IMbnInterfaceManagerEvents,
                  public IMbnConnectionManagerEvents,
                  public IMbnConnectionEvents,
                  public IMbnDeviceServicesEvents {
 public:
  static constexpr DWORD kReadDataSize = 4096;

  CMbnSinks();
  virtual ~CMbnSinks();
  CMbnSinks(const CMbnSinks&) = delete;
  CMbnSinks& operator=(const CMbnSinks&) = delete;

  HRESULT QueryInterface(REFIID riid, void** object) override;
  ULONG AddRef() override;
  ULONG Release() override;

  // IMbnRadioEvents
  HRESULT OnRadioStateChange(IMbnRadio* newInterface) override;
  HRESULT OnSetSoftwareRadioStateComplete(IMbnRadio* newInterface, ULONG requestID, HRESULT status) override;
  // IMbnRegistrationEvents
  HRESULT OnRegisterModeAvailable(IMbnRegistration* newInterface) override;
  HRESULT OnRegisterStateChange(IMbnRegistration* newInterface) override;
  HRESULT OnPacketServiceStateChange(IMbnRegistration* newInterface) override;
  HRESULT OnSetRegisterModeComplete(IMbnRegistration* newInterface, ULONG requestID, HRESULT status) override;
  // IMbnSignalEvents
  HRESULT OnSignalStateChange(IMbnSignal* newInterface) override;
  // IMbnInterfaceEvents
  HRESULT OnInterfaceCapabilityAvailable(IMbnInterface* newInterface) override;
  HRESULT OnSubscriberInformationChange(IMbnInterface* newInterface) override;
  HRESULT OnReadyStateChange(IMbnInterface* newInterface) override;
  HRESULT OnEmergencyModeChange(IMbnInterface* newInterface) override;
  HRESULT OnHomeProviderAvailable(IMbnInterface* newInterface) override;
  HRESULT OnPreferredProvidersChange(IMbnInterface* newInterface) override;
  HRESULT OnSetPreferredProvidersComplete(IMbnInterface* newInterface, ULONG requestID, HRESULT status) override;
  HRESULT OnScanNetworkComplete(IMbnInterface* newInterface, ULONG requestID, HRESULT status) override;
  // IMbnInterfaceManagerEvents
  HRESULT OnInterfaceArrival(IMbnInterface* newInterface) override;
  HRESULT OnInterfaceRemoval(IMbnInterface* oldInterface) override;
  // IMbnConnectionManagerEvents
  HRESULT OnConnectionArrival(IMbnConnection* newConnection) override;
  HRESULT OnConnectionRemoval(IMbnConnection* oldConnection) override;
  // IMbnConnectionEvents
  HRESULT OnConnectComplete(IMbnConnection* newConnection, ULONG requestID, HRESULT status) override;
  HRESULT OnDisconnectComplete(IMbnConnection* newConnection, ULONG requestID, HRESULT status) override;
  HRESULT OnConnectStateChange(IMbnConnection* newConnection) override;
  HRESULT OnVoiceCallStateChange(IMbnConnection* newConnection) override;
  // IMbnDeviceServicesEvents
  HRESULT OnQuerySupportedCommandsComplete(IMbnDeviceService* deviceService, SAFEARRAY* commandIDList, HRESULT status,
                                           ULONG requestID) override;
  HRESULT OnOpenCommandSessionComplete(IMbnDeviceService* deviceService, HRESULT status, ULONG requestID) override;
  HRESULT OnCloseCommandSessionComplete(IMbnDeviceService* deviceService, HRESULT status, ULONG requestID) override;
  HRESULT OnSetCommandComplete(IMbnDeviceService* deviceService, ULONG responseID, SAFEARRAY* deviceServiceData,
                               HRESULT status, ULONG requestID) override;
  HRESULT OnQueryCommandComplete(IMbnDeviceService* deviceService, ULONG responseID, SAFEARRAY* deviceServiceData,
                                 HRESULT status, ULONG requestID) override;
  HRESULT OnEventNotification(IMbnDeviceService* deviceService, ULONG eventID, SAFEARRAY* deviceServiceData) override;
  HRESULT OnOpenDataSessionComplete(IMbnDeviceService* deviceService, HRESULT status, ULONG requestID) override;
  HRESULT OnCloseDataSessionComplete(IMbnDeviceService* deviceService, HRESULT status, ULONG requestID) override;
  HRESULT OnWriteDataComplete(IMbnDeviceService* deviceService, HRESULT status, ULONG requestID) override;
  HRESULT OnReadData(IMbnDeviceService* deviceService, SAFEARRAY* deviceServiceData) override;
  HRESULT OnInterfaceStateChange(BSTR interfaceID, MBN_DEVICE_SERVICES_INTERFACE_STATE stateChange) override;

  int SetInterfaceId(LPCWSTR id);
  int SetClientCallback(DWORD classMask, MbnClientCallback callback);
  int SetDataCallback(MbnClientCallback callback);

  // The last read data (for the data callback and tests).
  DWORD ReadDataCount() const;

 private:
  // The client notification: given when the mask has the bit and a callback
  // is set, with the sink's interface id unless another is named.
  void Notify(DWORD maskBit, DWORD eventClass, DWORD code, const wchar_t* interfaceId = nullptr);
  // The same only when `event` exists and is signalled now.
  void NotifyTested(HANDLE event, DWORD maskBit, DWORD eventClass, DWORD code);
  bool ClientWants(DWORD maskBit) const;

  mutable std::mutex lock_;  // guards the fields below
  std::atomic<LONG> refs_{0};
  WCHAR interfaceId_[64];
  MbnClientCallback clientCallback_ = nullptr;
  DWORD clientMask_ = 0;
  MbnClientCallback dataCallback_ = nullptr;
  BYTE readData_[kReadDataSize];
  DWORD readDataCount_ = 0;
};

// Creates the seven events a sink may signal, each only when missing; 0, or
// the failed creation's Win32 error as an HRESULT.
HRESULT CreateSinkEvents();
// Closes those that exist; 0.
HRESULT CloseGlobalEvent();
// Holds an object handed in outside every interface table.
void HoldExtraObject(IUnknown* object);
void ReleaseExtraObject();
