// Device services: the manager, a context per interface, and one device
// service (named by its UUID) with its command session.
//
// A session opens once the module lists the service among its device
// services (a basic-connect DEVICE_SERVICES query) and stays open until it
// is closed or the device goes away. Set and query commands go out as MBIM
// COMMAND messages of the service and complete with the COMMAND_DONE that
// carries their transaction id: status and information buffer are handed to
// the sinks as an HRESULT and a byte SAFEARRAY, with the command id as the
// response id.
#pragma once

#include <string>

#include "com_object.h"
#include "com/com_ptr.h"
#include "mbn/connection_point.h"
#include "mbn/mbim_bytes.h"
#include "mbn/mbim_uuid.h"
#include "mbn/mbn_interfaces.h"

namespace mbn::detail {

class DeviceServiceObject final : public ComObject<IMbnDeviceService> {
 public:
  static ComPtr<DeviceServiceObject> Make(std::wstring interfaceId, const mbim::Uuid& service, std::wstring text = {});

  HRESULT QueryInterface(REFIID riid, void** object) override;
  HRESULT OpenCommandSession(ULONG* requestID) override;
  HRESULT CloseCommandSession(ULONG* requestID) override;
  HRESULT SetCommand(ULONG commandID, SAFEARRAY* data, ULONG* requestID) override;
  HRESULT QueryCommand(ULONG commandID, SAFEARRAY* data, ULONG* requestID) override;
  HRESULT get_IsCommandSessionOpen(BOOL* value) override;
  HRESULT get_DeviceServiceID(BSTR* id) override;
  HRESULT get_InterfaceID(BSTR* id) override;

 private:
  DeviceServiceObject(std::wstring interfaceId, const mbim::Uuid& service, std::wstring text)
      : interfaceId_(std::move(interfaceId)), service_(service), text_(std::move(text)) {}
  HRESULT Command(bool set, ULONG commandID, SAFEARRAY* data, ULONG* requestID);

  const std::wstring interfaceId_;
  const mbim::Uuid service_;
  const std::wstring text_;
};

class DeviceServicesContext final : public ComObject<IMbnDeviceServicesContext> {
 public:
  explicit DeviceServicesContext(std::wstring interfaceId) : interfaceId_(std::move(interfaceId)) {}
  HRESULT QueryInterface(REFIID riid, void** object) override;
  HRESULT GetDeviceService(LPCWSTR deviceServiceID, IMbnDeviceService** service) override;

 private:
  const std::wstring interfaceId_;
};

class DeviceServicesManager final : public ComObject<IMbnDeviceServicesManager, IConnectionPointContainer> {
 public:
  HRESULT QueryInterface(REFIID riid, void** object) override;
  HRESULT GetDeviceServicesContext(LPCWSTR networkInterfaceID, IMbnDeviceServicesContext** context) override;
  HRESULT FindConnectionPoint(REFIID riid, IConnectionPoint** point) override;
};

// A VT_UI1 array of the bytes (null when it cannot be made).
SAFEARRAY* MakeByteArray(const mbim::Bytes& bytes);

}  // namespace mbn::detail
