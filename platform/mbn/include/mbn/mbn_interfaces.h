// The Mobile Broadband objects: the managers created with CoCreateInstance,
// the interfaces they hand out, and the device services. Operations that
// finish later return a request id and complete through the event sinks
// advised on the managers (mbn/mbn_events.h), on the layer's own threads.
// The state reads (ready, radio, register, signal, subscriber, capability,
// connection state) answer at once from what the module last reported; a
// value the module has not reported yet gives E_PENDING.
#pragma once

#include "com/bstr.h"
#include "com/com.h"
#include "mbn/mbn_types.h"
#include "com/safearray.h"

// Failures the layer itself reports.
constexpr HRESULT E_MBN_NOT_CONNECTED = static_cast<HRESULT>(0x80549201u);      // device gone
constexpr HRESULT E_MBN_SESSION_NOT_OPEN = static_cast<HRESULT>(0x80549202u);        // no command session
constexpr HRESULT E_MBN_SERVICE_NOT_FOUND = static_cast<HRESULT>(0x80549203u);       // not on the device
constexpr HRESULT E_MBN_DEVICE_TIMEOUT = static_cast<HRESULT>(0x80549204u);          // module did not answer

class IMbnInterface;
class IMbnConnection;
class IMbnDeviceService;

class IMbnSubscriberInformation : public IUnknown {
 public:
  virtual HRESULT get_SubscriberID(BSTR* id) = 0;
  virtual HRESULT get_SimIccID(BSTR* id) = 0;

 protected:
  ~IMbnSubscriberInformation() = default;
};

class IMbnInterface : public IUnknown {
 public:
  virtual HRESULT get_InterfaceID(BSTR* id) = 0;
  virtual HRESULT GetInterfaceCapability(MBN_INTERFACE_CAPS* caps) = 0;
  virtual HRESULT GetReadyState(MBN_READY_STATE* state) = 0;
  virtual HRESULT GetSubscriberInformation(IMbnSubscriberInformation** info) = 0;

 protected:
  ~IMbnInterface() = default;
};

class IMbnSignal : public IUnknown {
 public:
  virtual HRESULT get_SignalStrength(ULONG* strength) = 0;
  virtual HRESULT get_SignalError(ULONG* error) = 0;

 protected:
  ~IMbnSignal() = default;
};

class IMbnRegistration : public IUnknown {
 public:
  virtual HRESULT GetRegisterState(MBN_REGISTER_STATE* state) = 0;
  virtual HRESULT GetProviderName(BSTR* name) = 0;

 protected:
  ~IMbnRegistration() = default;
};

class IMbnRadio : public IUnknown {
 public:
  virtual HRESULT get_SoftwareRadioState(MBN_RADIO* state) = 0;
  virtual HRESULT get_HardwareRadioState(MBN_RADIO* state) = 0;

 protected:
  ~IMbnRadio() = default;
};

class IMbnInterfaceManager : public IUnknown {
 public:
  // E_INVALIDARG for an id that names no present interface.
  virtual HRESULT GetInterface(LPCWSTR interfaceID, IMbnInterface** mbnInterface) = 0;
  // A SAFEARRAY of VT_UNKNOWN holding IMbnInterface pointers, in the order
  // of the device table; the caller destroys it.
  virtual HRESULT GetInterfaces(SAFEARRAY** interfaces) = 0;

 protected:
  ~IMbnInterfaceManager() = default;
};

class IMbnConnection : public IUnknown {
 public:
  virtual HRESULT get_ConnectionID(BSTR* id) = 0;
  virtual HRESULT get_InterfaceID(BSTR* id) = 0;
  // The profile name is handed out as null: the layer keeps no profiles.
  virtual HRESULT GetConnectionState(MBN_ACTIVATION_STATE* state, BSTR* profileName) = 0;

 protected:
  ~IMbnConnection() = default;
};

class IMbnConnectionManager : public IUnknown {
 public:
  // A connection's id is its interface's id.
  virtual HRESULT GetConnection(LPCWSTR connectionID, IMbnConnection** connection) = 0;

 protected:
  ~IMbnConnectionManager() = default;
};

class IMbnConnectionProfileManager : public IUnknown {
 protected:
  ~IMbnConnectionProfileManager() = default;
};

class IMbnDeviceService : public IUnknown {
 public:
  // Completes with OnOpenCommandSessionComplete once the module has listed
  // the service among its device services.
  virtual HRESULT OpenCommandSession(ULONG* requestID) = 0;
  virtual HRESULT CloseCommandSession(ULONG* requestID) = 0;
  // `data` may be null (no payload). Completes with OnSetCommandComplete or
  // OnQueryCommandComplete; E_MBN_SESSION_NOT_OPEN without an open session.
  virtual HRESULT SetCommand(ULONG commandID, SAFEARRAY* data, ULONG* requestID) = 0;
  virtual HRESULT QueryCommand(ULONG commandID, SAFEARRAY* data, ULONG* requestID) = 0;
  virtual HRESULT get_IsCommandSessionOpen(BOOL* value) = 0;
  virtual HRESULT get_DeviceServiceID(BSTR* id) = 0;
  virtual HRESULT get_InterfaceID(BSTR* id) = 0;

 protected:
  ~IMbnDeviceService() = default;
};

class IMbnDeviceServicesContext : public IUnknown {
 public:
  // Any well-formed service id gives an object; whether the module offers
  // the service shows when its session is opened.
  virtual HRESULT GetDeviceService(LPCWSTR deviceServiceID, IMbnDeviceService** service) = 0;

 protected:
  ~IMbnDeviceServicesContext() = default;
};

class IMbnDeviceServicesManager : public IUnknown {
 public:
  virtual HRESULT GetDeviceServicesContext(LPCWSTR networkInterfaceID, IMbnDeviceServicesContext** context) = 0;

 protected:
  ~IMbnDeviceServicesManager() = default;
};

// Class ids of the managers.
inline constexpr CLSID CLSID_MbnInterfaceManager{
    0xBDFEE05B, 0x4418, 0x11DD, {0x90, 0xED, 0x00, 0x1C, 0x25, 0x7C, 0xCF, 0xF1}};
inline constexpr CLSID CLSID_MbnConnectionManager{
    0xBDFEE05C, 0x4418, 0x11DD, {0x90, 0xED, 0x00, 0x1C, 0x25, 0x7C, 0xCF, 0xF1}};
inline constexpr CLSID CLSID_MbnConnectionProfileManager{
    0xBDFEE05A, 0x4418, 0x11DD, {0x90, 0xED, 0x00, 0x1C, 0x25, 0x7C, 0xCF, 0xF1}};
inline constexpr CLSID CLSID_MbnDeviceServicesManager{
    0x2269DAA3, 0x2A9F, 0x4165, {0xA5, 0x01, 0xCE, 0x00, 0xA6, 0xF7, 0xA7, 0x5B}};

inline constexpr IID IID_IMbnInterfaceManager{0x0884F334, 0x73FE, 0x4318, {0xA2, 0x58, 0x5B, 0x37, 0x8C, 0xBF, 0x43, 0x0B}};
inline constexpr IID IID_IMbnInterface{0x873F9B3C, 0x3895, 0x46E2, {0xBA, 0x2F, 0xC6, 0x84, 0x43, 0xF2, 0x2F, 0x76}};
inline constexpr IID IID_IMbnSignal{0x907417AC, 0xD041, 0x45DE, {0x86, 0xD7, 0x82, 0x31, 0x75, 0x3C, 0x19, 0x7E}};
inline constexpr IID IID_IMbnRegistration{0xF9076D24, 0xE193, 0x46B6, {0x9C, 0x30, 0xC3, 0x63, 0x74, 0x18, 0x30, 0x50}};
inline constexpr IID IID_IMbnRadio{0x84C0DA57, 0x1413, 0x4A6F, {0x83, 0x70, 0xF7, 0x4D, 0xE0, 0x03, 0x5E, 0x07}};
inline constexpr IID IID_IMbnSubscriberInformation{
    0x625B3AE5, 0xE95B, 0x4511, {0xA8, 0x36, 0x82, 0x06, 0x1C, 0xEF, 0x66, 0x65}};
inline constexpr IID IID_IMbnConnectionManager{
    0x64593F83, 0x5FA1, 0x4C28, {0xB1, 0x8B, 0x3B, 0x3A, 0xA4, 0xC0, 0x2C, 0x58}};
inline constexpr IID IID_IMbnConnection{0x8E3B9654, 0x49CE, 0x4A43, {0x93, 0x6B, 0x9B, 0x3A, 0x9B, 0x5F, 0xAF, 0x56}};
inline constexpr IID IID_IMbnConnectionProfileManager{
    0x39A01582, 0xBA70, 0x4084, {0x8E, 0xCE, 0xEA, 0xF9, 0xAF, 0x7E, 0xA4, 0x24}};
inline constexpr IID IID_IMbnDeviceServicesManager{
    0x7AC51379, 0x9621, 0x4234, {0x89, 0x3E, 0xB4, 0xAD, 0x6D, 0x6D, 0xB1, 0x52}};
inline constexpr IID IID_IMbnDeviceServicesContext{
    0xA5D126CF, 0xDBFF, 0x4B69, {0x8A, 0x99, 0x4F, 0xAC, 0x4F, 0x16, 0xE9, 0xB9}};
inline constexpr IID IID_IMbnDeviceService{0x39E04E82, 0x5BB6, 0x4BDA, {0xA5, 0x0E, 0xB4, 0xE0, 0xA4, 0x75, 0x98, 0x46}};
