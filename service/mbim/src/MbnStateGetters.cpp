// The exported state reads: the platform's synchronous answers from the
// objects the client frame holds. Without a connected interface they leave
// their outputs as they were and give S_OK (GetRadioState reports both radios
// off when there is no interface manager at all).
#include <algorithm>

#include "service/MbnClient.h"
#include "service/ServiceLog.h"

namespace {

// Copies at most 63 characters, so index 63 always has room for the terminator: a 70-character
// text is cut to its first 63. A null BSTR gives an empty field. A value above 0xFFFF does not fit
// the field's character type and is replaced by 0xFFFD instead of being truncated to some
// unrelated character.
void CopyText(MBIM_WCHAR (&field)[64], BSTR text) {
  std::size_t n = 0;
  if (text)
    for (; n < 63 && text[n]; ++n) field[n] = static_cast<MBIM_WCHAR>(text[n] > 0xFFFF ? 0xFFFD : text[n]);
  field[n] = 0;
}

}  // namespace

// The manager is checked before the state pointer, so a null pointer is reported as E_POINTER only
// when a manager is held.
extern "C" int32_t GetConnectionState(const wchar_t* connectionId, MBN_ACTIVATION_STATE* state) {
  static const char* kName = "GetConnectionState";
  ComPtr<IMbnConnectionManager> manager = g_MbnConnectionMgr.Get();
  if (!manager) return S_OK;
  if (!state) return E_POINTER;
  ComPtr<IMbnConnection> connection;
  HRESULT hr = manager->GetConnection(connectionId, connection.Put());
  // E_PENDING is not treated as an error here: it is neither logged nor returned at once, and the
  // read goes on if a connection was handed out.
  if (FAILED(hr) && hr != E_PENDING) {
    VyxLog("%s GetConnection FAILED: 0x%X\n", kName, static_cast<unsigned>(hr));
    return hr;
  }
  // Without a connection object the caller gets GetConnection's own result, S_OK or E_PENDING, and
  // the state stays unwritten.
  if (!connection) return hr;
  BSTR profile = nullptr;
  hr = connection->GetConnectionState(state, &profile);
  // The profile name is not used, but the string belongs to the caller and must be freed.
  // SysFreeString accepts null, so a failed call needs no separate path.
  SysFreeString(profile);
  if (FAILED(hr) && hr != E_PENDING) VyxLog("%s GetConnectionState FAILED: 0x%X\n", kName, static_cast<unsigned>(hr));
  return hr;
}

extern "C" int32_t GetRadioState(const wchar_t* interfaceId, MBN_RADIO* software, MBN_RADIO* hardware) {
  static const char* kName = "GetRadioState";
  // The pointers are checked first because even the path without a manager writes through them.
  if (!software || !hardware) return E_POINTER;
  ComPtr<IMbnInterfaceManager> manager = g_InterfaceMgr.Get();
  if (!manager) {
    *software = MBN_RADIO_OFF;
    *hardware = MBN_RADIO_OFF;
    return S_OK;
  }
  ComPtr<IMbnInterface> itf;
  HRESULT hr = manager->GetInterface(interfaceId, itf.Put());
  if (FAILED(hr)) {
    VyxLog("%s GetInterface FAILED\n", kName);
    return hr;
  }
  ComPtr<IMbnRadio> radio;
  hr = itf->QueryInterface(IID_IMbnRadio, reinterpret_cast<void**>(radio.Put()));
  if (FAILED(hr)) {
    VyxLog("%s QueryInterface FAILED\n", kName);
    return hr;
  }
  // Both reads go into locals, so the outputs change together or not at all: if the hardware read
  // fails, the software value already read is dropped.
  MBN_RADIO sw = MBN_RADIO_OFF, hw = MBN_RADIO_OFF;
  hr = radio->get_SoftwareRadioState(&sw);
  if (FAILED(hr)) {
    VyxLog("%s get_SoftwareRadioState FAILED\n", kName);
    return hr;
  }
  hr = radio->get_HardwareRadioState(&hw);
  if (FAILED(hr)) {
    VyxLog("%s get_HardwareRadioState FAILED\n", kName);
    return hr;
  }
  *software = sw;
  *hardware = hw;
  return S_OK;
}

// The interface id is ignored, since the answer comes from the one held interface. The local
// ComPtr keeps its own reference for the length of the call.
extern "C" int32_t GetReadyState(const wchar_t*, MBN_READY_STATE* state) {
  ComPtr<IMbnInterface> itf = g_MbnInterface.Get();
  if (!itf) return S_OK;
  if (!state) return E_POINTER;
  const HRESULT hr = itf->GetReadyState(state);
  if (FAILED(hr)) VyxLog("%s GetReadyState FAILED: 0x%X\n", "GetReadyState", static_cast<unsigned>(hr));
  return hr;
}

extern "C" int32_t GetRegisterState(const wchar_t*, MBN_REGISTER_STATE* state) {
  ComPtr<IMbnRegistration> registration = g_MbnRegistration.Get();
  if (!registration) return S_OK;
  if (!state) return E_POINTER;
  const HRESULT hr = registration->GetRegisterState(state);
  if (FAILED(hr)) VyxLog("%s GetRegisterState FAILED: 0x%X\n", "GetRegisterState", static_cast<unsigned>(hr));
  return hr;
}

extern "C" int32_t GetInterfaceCapability(const wchar_t*, MBIM_INTERFACE_CAPS* caps) {
  ComPtr<IMbnInterface> itf = g_MbnInterface.Get();
  if (!itf) return S_OK;
  if (!caps) return E_POINTER;
  // Zeroing leaves every string null until the platform sets it, and both CopyText and
  // SysFreeString accept null.
  MBN_INTERFACE_CAPS platform{};
  const HRESULT hr = itf->GetInterfaceCapability(&platform);
  if (FAILED(hr)) return hr;
  caps->cellularClass = static_cast<uint32_t>(platform.cellularClass);
  caps->voiceClass = static_cast<uint32_t>(platform.voiceClass);
  caps->dataClass = platform.dataClass;
  caps->gsmBandClass = platform.gsmBandClass;
  caps->cdmaBandClass = platform.cdmaBandClass;
  caps->smsCaps = platform.smsCaps;
  caps->controlCaps = platform.controlCaps;
  CopyText(caps->customDataClass, platform.customDataClass);
  CopyText(caps->customBandClass, platform.customBandClass);
  CopyText(caps->deviceId, platform.deviceID);
  CopyText(caps->manufacturer, platform.manufacturer);
  CopyText(caps->model, platform.model);
  CopyText(caps->firmwareInfo, platform.firmwareInfo);
  // The platform's strings pass to the caller, so they are freed here, after CopyText has copied
  // their characters into the fixed fields.
  for (BSTR b : {platform.customDataClass, platform.customBandClass, platform.deviceID, platform.manufacturer,
                 platform.model, platform.firmwareInfo})
    SysFreeString(b);
  return hr;
}
