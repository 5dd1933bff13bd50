// A Mobile Broadband interface as an object (with its signal, registration
// and radio parts) and its subscriber information. They name their function
// by interface id and read its state through the platform each time, so an
// object kept across a device's loss and return reads the new device.
#pragma once

#include <functional>
#include <string>

#include "com_object.h"
#include "endpoint_state.h"
#include "com/com_ptr.h"
#include "mbn/mbn_interfaces.h"

namespace mbn::detail {

class InterfaceObject final : public ComObject<IMbnInterface, IMbnSignal, IMbnRegistration, IMbnRadio> {
 public:
  static ComPtr<InterfaceObject> Make(std::wstring id);

  HRESULT QueryInterface(REFIID riid, void** object) override;
  HRESULT get_InterfaceID(BSTR* id) override;
  HRESULT GetInterfaceCapability(MBN_INTERFACE_CAPS* caps) override;
  HRESULT GetReadyState(MBN_READY_STATE* state) override;
  HRESULT GetSubscriberInformation(IMbnSubscriberInformation** info) override;
  HRESULT get_SignalStrength(ULONG* strength) override;
  HRESULT get_SignalError(ULONG* error) override;
  HRESULT GetRegisterState(MBN_REGISTER_STATE* state) override;
  HRESULT GetProviderName(BSTR* name) override;
  HRESULT get_SoftwareRadioState(MBN_RADIO* state) override;
  HRESULT get_HardwareRadioState(MBN_RADIO* state) override;

 private:
  explicit InterfaceObject(std::wstring id) : id_(std::move(id)) {}
  // Runs `read` on the function's state; E_POINTER without an output.
  HRESULT Read(const void* out, const std::function<HRESULT(const EndpointState&, const std::wstring& manufacturer)>& read);

  const std::wstring id_;
};

class SubscriberInformation final : public ComObject<IMbnSubscriberInformation> {
 public:
  SubscriberInformation(std::wstring subscriberId, std::wstring iccid)
      : subscriberId_(std::move(subscriberId)), iccid_(std::move(iccid)) {}
  HRESULT QueryInterface(REFIID riid, void** object) override;
  HRESULT get_SubscriberID(BSTR* id) override;
  HRESULT get_SimIccID(BSTR* id) override;

 private:
  const std::wstring subscriberId_, iccid_;
};

// A BSTR of the text, or null for an empty one.
BSTR BstrOrNull(const std::wstring& text);

}  // namespace mbn::detail
