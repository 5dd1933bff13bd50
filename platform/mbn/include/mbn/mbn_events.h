// The event interfaces a receiver implements and advises on the managers'
// connection points. The layer calls them on threads of its own, one event
// at a time per interface (device), in the order the module reported them.
#pragma once

#include "mbn/mbn_interfaces.h"

// Declares the callback contracts through which finished operations and state changes reach a
// receiver, split by subject so that it implements just the ones it wants. State-change calls pass
// an object rather than the new value, which the receiver then reads through that object's
// getters. Completion calls carry a request id, to be matched with the one the starting call
// returned, and an HRESULT for the outcome. The ids at the end name these interfaces to COM.
// Method order is part of the binary contract: inserting or moving one shifts the vtable slots
// that separately built callers use.
class IMbnRadioEvents : public IUnknown {
 public:
  virtual HRESULT OnRadioStateChange(IMbnRadio* newInterface) = 0;
  virtual HRESULT OnSetSoftwareRadioStateComplete(IMbnRadio* newInterface, ULONG requestID, HRESULT status) = 0;

 protected:
  // Protected and non-virtual, so code that holds the interface pointer cannot delete through it
  // and has to call Release; the implementing class decides how it is destroyed.
  ~IMbnRadioEvents() = default;
};

class IMbnRegistrationEvents : public IUnknown {
 public:
  virtual HRESULT OnRegisterModeAvailable(IMbnRegistration* newInterface) = 0;
  virtual HRESULT OnRegisterStateChange(IMbnRegistration* newInterface) = 0;
  virtual HRESULT OnPacketServiceStateChange(IMbnRegistration* newInterface) = 0;
  virtual HRESULT OnSetRegisterModeComplete(IMbnRegistration* newInterface, ULONG requestID, HRESULT status) = 0;

 protected:
  ~IMbnRegistrationEvents() = default;
};

class IMbnSignalEvents : public IUnknown {
 public:
  // The receiver asks get_SignalStrength and get_SignalError for the values; either gives
  // E_PENDING while the module has not reported it.
  virtual HRESULT OnSignalStateChange(IMbnSignal* newInterface) = 0;

 protected:
  ~IMbnSignalEvents() = default;
};

class IMbnInterfaceEvents : public IUnknown {
 public:
  virtual HRESULT OnInterfaceCapabilityAvailable(IMbnInterface* newInterface) = 0;
  virtual HRESULT OnSubscriberInformationChange(IMbnInterface* newInterface) = 0;
  virtual HRESULT OnReadyStateChange(IMbnInterface* newInterface) = 0;
  virtual HRESULT OnEmergencyModeChange(IMbnInterface* newInterface) = 0;
  virtual HRESULT OnHomeProviderAvailable(IMbnInterface* newInterface) = 0;
  virtual HRESULT OnPreferredProvidersChange(IMbnInterface* newInterface) = 0;
  virtual HRESULT OnSetPreferredProvidersComplete(IMbnInterface* newInterface, ULONG requestID, HRESULT status) = 0;
  virtual HRESULT OnScanNetworkComplete(IMbnInterface* newInterface, ULONG requestID, HRESULT status) = 0;

 protected:
  ~IMbnInterfaceEvents() = default;
};

class IMbnInterfaceManagerEvents : public IUnknown {
 public:
  virtual HRESULT OnInterfaceArrival(IMbnInterface* newInterface) = 0;
  virtual HRESULT OnInterfaceRemoval(IMbnInterface* oldInterface) = 0;

 protected:
  ~IMbnInterfaceManagerEvents() = default;
};

class IMbnConnectionManagerEvents : public IUnknown {
 public:
  // A connection's id equals its interface's id, so a receiver can pair the two by comparing ids.
  virtual HRESULT OnConnectionArrival(IMbnConnection* newConnection) = 0;
  virtual HRESULT OnConnectionRemoval(IMbnConnection* oldConnection) = 0;

 protected:
  ~IMbnConnectionManagerEvents() = default;
};

class IMbnConnectionEvents : public IUnknown {
 public:
  virtual HRESULT OnConnectComplete(IMbnConnection* newConnection, ULONG requestID, HRESULT status) = 0;
  virtual HRESULT OnDisconnectComplete(IMbnConnection* newConnection, ULONG requestID, HRESULT status) = 0;
  virtual HRESULT OnConnectStateChange(IMbnConnection* newConnection) = 0;
  virtual HRESULT OnVoiceCallStateChange(IMbnConnection* newConnection) = 0;

 protected:
  ~IMbnConnectionEvents() = default;
};

class IMbnDeviceServicesEvents : public IUnknown {
 public:
  // In this interface status comes before requestID, the reverse of the sinks above. Both are
  // 32-bit integers, so swapping the two names in an override still compiles.
  virtual HRESULT OnQuerySupportedCommandsComplete(IMbnDeviceService* deviceService, SAFEARRAY* commandIDList,
                                                   HRESULT status, ULONG requestID) = 0;
  // GetDeviceService accepts any well-formed id, so this status is where a receiver learns whether
  // the module offers the service.
  virtual HRESULT OnOpenCommandSessionComplete(IMbnDeviceService* deviceService, HRESULT status, ULONG requestID) = 0;
  virtual HRESULT OnCloseCommandSessionComplete(IMbnDeviceService* deviceService, HRESULT status, ULONG requestID) = 0;
  // A module status of 1 to 255 is reported as 0x80548200 plus that status: 9 gives 0x80548209,
  // while 256 gives E_FAIL. By COM's rule for in parameters the array stays the caller's, so a
  // receiver copies what it keeps.
  virtual HRESULT OnSetCommandComplete(IMbnDeviceService* deviceService, ULONG responseID, SAFEARRAY* deviceServiceData,
                                       HRESULT status, ULONG requestID) = 0;
  virtual HRESULT OnQueryCommandComplete(IMbnDeviceService* deviceService, ULONG responseID,
                                         SAFEARRAY* deviceServiceData, HRESULT status, ULONG requestID) = 0;
  virtual HRESULT OnEventNotification(IMbnDeviceService* deviceService, ULONG eventID, SAFEARRAY* deviceServiceData) = 0;
  // A receiver that uses command sessions only must still define the data-session methods, since
  // one pure virtual left over makes its class abstract.
  virtual HRESULT OnOpenDataSessionComplete(IMbnDeviceService* deviceService, HRESULT status, ULONG requestID) = 0;
  virtual HRESULT OnCloseDataSessionComplete(IMbnDeviceService* deviceService, HRESULT status, ULONG requestID) = 0;
  virtual HRESULT OnWriteDataComplete(IMbnDeviceService* deviceService, HRESULT status, ULONG requestID) = 0;
  virtual HRESULT OnReadData(IMbnDeviceService* deviceService, SAFEARRAY* deviceServiceData) = 0;
  virtual HRESULT OnInterfaceStateChange(BSTR interfaceID, MBN_DEVICE_SERVICES_INTERFACE_STATE stateChange) = 0;

 protected:
  ~IMbnDeviceServicesEvents() = default;
};

// Inline constexpr lets many source files include this header and share one definition of the id.
inline constexpr IID IID_IMbnRadioEvents{0x43236044, 0xA467, 0x4B4E, {0x9B, 0xFF, 0x28, 0x8D, 0xA3, 0x4C, 0xC2, 0xCB}};
inline constexpr IID IID_IMbnRegistrationEvents{
    0xBBD4C8FB, 0x614D, 0x4AA3, {0x8F, 0x5C, 0x9D, 0xCA, 0xA9, 0x69, 0xB0, 0x1C}};
inline constexpr IID IID_IMbnSignalEvents{0x06B5B434, 0x6C4E, 0x4368, {0xB3, 0xDD, 0x99, 0x73, 0x1C, 0xC5, 0x1D, 0xB9}};
inline constexpr IID IID_IMbnInterfaceEvents{
    0x133F8032, 0xB474, 0x45B9, {0xAC, 0xBA, 0x4A, 0xC9, 0x33, 0x28, 0x9C, 0xBD}};
inline constexpr IID IID_IMbnInterfaceManagerEvents{
    0x8F1B81A8, 0xFF95, 0x43FC, {0xB0, 0xF3, 0x73, 0xD6, 0x26, 0x7D, 0x5A, 0xC4}};
inline constexpr IID IID_IMbnConnectionManagerEvents{
    0xA202BA58, 0x38C4, 0x4E3A, {0x8B, 0x54, 0x24, 0xD8, 0x6D, 0x41, 0x28, 0x5D}};
inline constexpr IID IID_IMbnConnectionEvents{
    0x61F4F205, 0x2216, 0x43BD, {0x95, 0x90, 0x01, 0xE0, 0xAB, 0x1F, 0x00, 0x3B}};
inline constexpr IID IID_IMbnDeviceServicesEvents{
    0x2A3E0931, 0x4644, 0x45EE, {0xB5, 0x63, 0x63, 0x4A, 0x87, 0x78, 0xC6, 0x50}};
