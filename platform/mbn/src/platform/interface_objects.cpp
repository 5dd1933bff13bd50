/*
 * Serves the properties of an interface, with its signal, registration and radio sides, from what
 * the device last reported. Getters for reported values go through Read, which checks the out
 * pointer, resolves the stored id to an endpoint and runs the getter's lambda on a snapshot. A
 * value not reported yet gives E_PENDING. SubscriberInformation is built from the two ids in one
 * snapshot and does not go back to the platform.
 */
#include "interface_objects.h"

#include "platform.h"

namespace mbn::detail {

// A null BSTR stands for an empty string by COM convention, so callers must accept null. A failed
// allocation looks the same here.
BSTR BstrOrNull(const std::wstring& text) { return text.empty() ? nullptr : SysAllocString(text.c_str()); }

ComPtr<InterfaceObject> InterfaceObject::Make(std::wstring id) {
  return ComPtr<InterfaceObject>::Adopt(new InterfaceObject(std::move(id)));
}

HRESULT InterfaceObject::QueryInterface(REFIID riid, void** object) {
  if (!object) return E_POINTER;
  *object = nullptr;
  // IUnknown is always given through IMbnInterface, so callers who compare IUnknown pointers to
  // tell objects apart see a single object. Each cast picks the base whose address belongs to the
  // interface asked for, which a plain void pointer to the object would not do.
  if (riid == IID_IUnknown || riid == IID_IMbnInterface) return Give(static_cast<IMbnInterface*>(this), object);
  if (riid == IID_IMbnSignal) return Give(static_cast<IMbnSignal*>(this), object);
  if (riid == IID_IMbnRegistration) return Give(static_cast<IMbnRegistration*>(this), object);
  if (riid == IID_IMbnRadio) return Give(static_cast<IMbnRadio*>(this), object);
  return E_NOINTERFACE;
}

// `out` is used only for the null check; the lambda writes through its own typed pointer. When
// resolving fails the lambda does not run, so the caller's variable is not written.
HRESULT InterfaceObject::Read(const void* out,
                              const std::function<HRESULT(const EndpointState&, const std::wstring&)>& read) {
  if (!out) return E_POINTER;
  std::shared_ptr<MbimEndpoint> endpoint;
  if (HRESULT hr = Platform::Instance().Resolve(id_, &endpoint); FAILED(hr)) return hr;
  // The local shared_ptr keeps the endpoint alive while the lambda runs. The manufacturer is
  // passed separately because it comes from the endpoint's identity, not from the snapshot.
  return read(endpoint->Snapshot(), endpoint->identity().manufacturer);
}

HRESULT InterfaceObject::get_InterfaceID(BSTR* id) {
  if (!id) return E_POINTER;
  *id = SysAllocString(id_.c_str());
  // The id is not passed through BstrOrNull, so null can be reported as a failed allocation.
  return *id ? S_OK : E_OUTOFMEMORY;
}

HRESULT InterfaceObject::GetInterfaceCapability(MBN_INTERFACE_CAPS* caps) {
  return Read(caps, [&](const EndpointState& s, const std::wstring& manufacturer) -> HRESULT {
    if (!s.caps) return E_PENDING;
    const auto& c = *s.caps;
    *caps = MBN_INTERFACE_CAPS{};
    // The casts carry the reported numbers over unchanged, so they rely on the MBIM and MBN
    // enumerations using the same values.
    caps->cellularClass = static_cast<MBN_CELLULAR_CLASS>(c.cellularClass);
    caps->voiceClass = static_cast<MBN_VOICE_CLASS>(c.voiceClass);
    caps->dataClass = c.dataClass;
    // The strings in the structure belong to the caller, who must free them; one the device left
    // empty is null.
    caps->customDataClass = BstrOrNull(c.customDataClass);
    caps->smsCaps = c.smsCaps;
    caps->controlCaps = c.controlCaps;
    caps->deviceID = BstrOrNull(c.deviceId);
    caps->manufacturer = BstrOrNull(manufacturer);
    caps->model = BstrOrNull(c.hardwareInfo);
    caps->firmwareInfo = BstrOrNull(c.firmwareInfo);
    return S_OK;
  });
}

HRESULT InterfaceObject::GetReadyState(MBN_READY_STATE* state) {
  return Read(state, [&](const EndpointState& s, const std::wstring&) -> HRESULT {
    if (!s.ready) return E_PENDING;
    *state = static_cast<MBN_READY_STATE>(s.ready->readyState);
    return S_OK;
  });
}

HRESULT InterfaceObject::GetSubscriberInformation(IMbnSubscriberInformation** info) {
  return Read(info, [&](const EndpointState& s, const std::wstring&) -> HRESULT {
    *info = nullptr;
    if (!s.ready) return E_PENDING;
    *info = new SubscriberInformation(s.ready->subscriberId, s.ready->simIccId);
    return S_OK;
  });
}

HRESULT InterfaceObject::get_SignalStrength(ULONG* strength) {
  return Read(strength, [&](const EndpointState& s, const std::wstring&) -> HRESULT {
    // The strength is passed on as reported, without scaling. Strength and error rate share one
    // slot but are read by separate calls, so an indication between the two can make them come
    // from different reports.
    if (!s.signal) return E_PENDING;
    *strength = s.signal->rssi;
    return S_OK;
  });
}

HRESULT InterfaceObject::get_SignalError(ULONG* error) {
  return Read(error, [&](const EndpointState& s, const std::wstring&) -> HRESULT {
    if (!s.signal) return E_PENDING;
    *error = s.signal->errorRate;
    return S_OK;
  });
}

HRESULT InterfaceObject::GetRegisterState(MBN_REGISTER_STATE* state) {
  return Read(state, [&](const EndpointState& s, const std::wstring&) -> HRESULT {
    if (!s.registration) return E_PENDING;
    *state = static_cast<MBN_REGISTER_STATE>(s.registration->registerState);
    return S_OK;
  });
}

HRESULT InterfaceObject::GetProviderName(BSTR* name) {
  return Read(name, [&](const EndpointState& s, const std::wstring&) -> HRESULT {
    *name = nullptr;
    // Null with E_PENDING means no registration has been reported; null with S_OK means one was
    // reported without a provider name.
    if (!s.registration) return E_PENDING;
    *name = BstrOrNull(s.registration->providerName);
    return S_OK;
  });
}

HRESULT InterfaceObject::get_SoftwareRadioState(MBN_RADIO* state) {
  return Read(state, [&](const EndpointState& s, const std::wstring&) -> HRESULT {
    if (!s.radio) return E_PENDING;
    *state = static_cast<MBN_RADIO>(s.radio->software);
    return S_OK;
  });
}

HRESULT InterfaceObject::get_HardwareRadioState(MBN_RADIO* state) {
  // Both radio switches arrive in one report, so the software and hardware getters become
  // available together.
  return Read(state, [&](const EndpointState& s, const std::wstring&) -> HRESULT {
    if (!s.radio) return E_PENDING;
    *state = static_cast<MBN_RADIO>(s.radio->hardware);
    return S_OK;
  });
}

HRESULT SubscriberInformation::QueryInterface(REFIID riid, void** object) {
  if (!object) return E_POINTER;
  *object = nullptr;
  if (riid == IID_IUnknown || riid == IID_IMbnSubscriberInformation)
    return Give(static_cast<IMbnSubscriberInformation*>(this), object);
  return E_NOINTERFACE;
}

// Succeeds with a null string when the subscriber id is empty, so callers must test the string and
// not just the result.
HRESULT SubscriberInformation::get_SubscriberID(BSTR* id) {
  if (!id) return E_POINTER;
  *id = BstrOrNull(subscriberId_);
  return S_OK;
}

HRESULT SubscriberInformation::get_SimIccID(BSTR* id) {
  if (!id) return E_POINTER;
  *id = BstrOrNull(iccid_);
  return S_OK;
}

}  // namespace mbn::detail
