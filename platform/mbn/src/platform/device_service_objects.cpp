/*
 * Lets a client exchange raw commands with one device service of a module. The manager checks the
 * interface id and makes a context, the context parses a service UUID, and the resulting
 * DeviceServiceObject must open a session before SetCommand or QueryCommand is accepted. These
 * calls return a request id at once, and the outcome follows as an event carrying the same id.
 * Whether a session is open is kept in the endpoint and not in the object, so two objects for the
 * same service on one interface share it.
 */
#include "device_service_objects.h"

#include <algorithm>
#include <cstring>

#include "connection_objects.h"
#include "mbn/mbim_basic_connect.h"
#include "mbn/mbim_message.h"
#include "platform.h"
#include "win32/text.h"

namespace mbn::detail {

SAFEARRAY* MakeByteArray(const mbim::Bytes& bytes) {
  SAFEARRAY* a = SafeArrayCreateVector(VT_UI1, 0, static_cast<ULONG>(bytes.size()));
  // An empty buffer still gives an array, one with no elements; the copy is skipped because there
  // is nothing to read.
  if (a && !bytes.empty()) std::memcpy(a->pvData, bytes.data(), bytes.size());
  return a;
}

namespace {

// The payload of a command: a VT_UI1 array (or none).
HRESULT PayloadOf(SAFEARRAY* data, mbim::Bytes* out) {
  // The output is cleared first, so a null array means an empty payload and succeeds, just as an
  // array with no elements does.
  out->clear();
  if (!data) return S_OK;
  VARTYPE vt = VT_EMPTY;
  // The element count below is read from the first bound alone, which is the whole size only for a
  // one-dimensional array. The type check makes one element equal one byte.
  if (FAILED(SafeArrayGetVartype(data, &vt)) || vt != VT_UI1 || SafeArrayGetDim(data) != 1) return E_INVALIDARG;
  // The size is checked before anything is copied, so an oversized array costs no allocation. An
  // array of 3 bytes becomes a payload of 3 bytes.
  if (data->rgsabound[0].cElements > mbim::kMaxInformationBuffer) return E_INVALIDARG;
  const auto* p = static_cast<const std::uint8_t*>(data->pvData);
  out->assign(p, p + data->rgsabound[0].cElements);
  return S_OK;
}

void FireDeviceServices(const std::function<void(IMbnDeviceServicesEvents*)>& call) {
  Platform::Instance().Fire<IMbnDeviceServicesEvents>(IID_IMbnDeviceServicesEvents, call);
}

}  // namespace

ComPtr<DeviceServiceObject> DeviceServiceObject::Make(std::wstring interfaceId, const mbim::Uuid& service,
                                                      std::wstring text) {
  // A text given by the caller is kept as it is, so get_DeviceServiceID returns the spelling
  // passed to GetDeviceService. Without one, the UUID is formatted and put in braces.
  if (text.empty()) text = L"{" + win32::Utf8ToWide(mbim::FormatUuid(service)) + L"}";
  return ComPtr<DeviceServiceObject>::Adopt(new DeviceServiceObject(std::move(interfaceId), service, std::move(text)));
}

HRESULT DeviceServiceObject::QueryInterface(REFIID riid, void** object) {
  if (!object) return E_POINTER;
  *object = nullptr;
  if (riid == IID_IUnknown || riid == IID_IMbnDeviceService) return Give(static_cast<IMbnDeviceService*>(this), object);
  return E_NOINTERFACE;
}

HRESULT DeviceServiceObject::get_IsCommandSessionOpen(BOOL* value) {
  if (!value) return E_POINTER;
  std::shared_ptr<MbimEndpoint> endpoint;
  if (HRESULT hr = Platform::Instance().Resolve(interfaceId_, &endpoint); FAILED(hr)) return hr;
  *value = endpoint->SessionOpen(service_) ? TRUE : FALSE;
  return S_OK;
}

// Asks the module for its list of device services and opens the session from the answer. S_OK from
// this method means only that the query was submitted; the session is open once
// OnOpenCommandSessionComplete reports success.
HRESULT DeviceServiceObject::OpenCommandSession(ULONG* requestID) {
  if (!requestID) return E_POINTER;
  std::shared_ptr<MbimEndpoint> endpoint;
  if (HRESULT hr = Platform::Instance().Resolve(interfaceId_, &endpoint); FAILED(hr)) return hr;
  const ULONG rid = Platform::Instance().NextRequestId();
  // The callback holds a reference to this object, so the client may release its own before the
  // answer arrives and the event can still name the service.
  ComPtr<DeviceServiceObject> self(this);
  // The callback refers to the endpoint weakly, so a waiting request does not keep a departed
  // device's endpoint alive.
  std::weak_ptr<MbimEndpoint> weak = endpoint;
  const HRESULT hr = endpoint->Submit(
      mbim::kBasicConnect, mbim::kCidDeviceServices, mbim::kQuery, {},
      [self, weak, rid](HRESULT status, mbim::Bytes info) {
        if (SUCCEEDED(status)) {
          const auto list = mbim::DecodeDeviceServices(info);
          // A list that does not decode is treated like one without this service: both end in
          // E_MBN_SERVICE_NOT_FOUND.
          const bool listed = list && std::any_of(list->services.begin(), list->services.end(),
                                                  [&](const auto& e) { return e.service == self->service_; });
          status = listed ? S_OK : E_MBN_SERVICE_NOT_FOUND;
          if (auto e = weak.lock(); e && listed) e->SetSession(self->service_, true);
        }
        // The event is raised for failures as well, so the client can match every answer to its
        // request id. The session is set before this, so a sink can send commands from inside the
        // event.
        FireDeviceServices([&](IMbnDeviceServicesEvents* s) { s->OnOpenCommandSessionComplete(self.get(), status, rid); });
      });
  if (FAILED(hr)) return hr;
  *requestID = rid;
  return S_OK;
}

HRESULT DeviceServiceObject::CloseCommandSession(ULONG* requestID) {
  if (!requestID) return E_POINTER;
  std::shared_ptr<MbimEndpoint> endpoint;
  if (HRESULT hr = Platform::Instance().Resolve(interfaceId_, &endpoint); FAILED(hr)) return hr;
  if (!endpoint->SessionOpen(service_)) return E_MBN_SESSION_NOT_OPEN;
  // The session is closed here and not in the posted call, so a command issued right after this
  // one already gets E_MBN_SESSION_NOT_OPEN.
  endpoint->SetSession(service_, false);
  const ULONG rid = Platform::Instance().NextRequestId();
  ComPtr<DeviceServiceObject> self(this);
  // The session is the host's own: nothing goes to the module.
  if (!endpoint->Post([self, rid] {
        FireDeviceServices([&](IMbnDeviceServicesEvents* s) { s->OnCloseCommandSessionComplete(self.get(), S_OK, rid); });
      }))
    return E_MBN_NOT_CONNECTED;
  *requestID = rid;
  return S_OK;
}

HRESULT DeviceServiceObject::SetCommand(ULONG commandID, SAFEARRAY* data, ULONG* requestID) {
  return Command(true, commandID, data, requestID);
}

HRESULT DeviceServiceObject::QueryCommand(ULONG commandID, SAFEARRAY* data, ULONG* requestID) {
  return Command(false, commandID, data, requestID);
}

// The shared path of SetCommand and QueryCommand; `set` picks the MBIM command type and later the
// event to raise. The payload is checked before the interface is resolved, so a bad array gives
// E_INVALIDARG even when the device is gone.
HRESULT DeviceServiceObject::Command(bool set, ULONG commandID, SAFEARRAY* data, ULONG* requestID) {
  if (!requestID) return E_POINTER;
  mbim::Bytes payload;
  if (HRESULT hr = PayloadOf(data, &payload); FAILED(hr)) return hr;
  std::shared_ptr<MbimEndpoint> endpoint;
  if (HRESULT hr = Platform::Instance().Resolve(interfaceId_, &endpoint); FAILED(hr)) return hr;
  if (!endpoint->SessionOpen(service_)) return E_MBN_SESSION_NOT_OPEN;
  const ULONG rid = Platform::Instance().NextRequestId();
  ComPtr<DeviceServiceObject> self(this);
  const HRESULT hr = endpoint->Submit(
      service_, commandID, set ? mbim::kSet : mbim::kQuery, std::move(payload),
      [self, set, commandID, rid](HRESULT status, mbim::Bytes info) {
        // One array is shared by the sinks and destroyed after they have been called, so a sink
        // must copy what it wants to keep. It is made for a failed command too, from whatever
        // bytes came with the status.
        SAFEARRAY* answer = MakeByteArray(info);
        FireDeviceServices([&](IMbnDeviceServicesEvents* s) {
          if (set)
            s->OnSetCommandComplete(self.get(), commandID, answer, status, rid);
          else
            s->OnQueryCommandComplete(self.get(), commandID, answer, status, rid);
        });
        SafeArrayDestroy(answer);
      });
  if (FAILED(hr)) return hr;
  *requestID = rid;
  return S_OK;
}

HRESULT DeviceServiceObject::get_DeviceServiceID(BSTR* id) {
  if (!id) return E_POINTER;
  *id = SysAllocString(text_.c_str());
  return S_OK;
}

HRESULT DeviceServiceObject::get_InterfaceID(BSTR* id) {
  if (!id) return E_POINTER;
  *id = SysAllocString(interfaceId_.c_str());
  return S_OK;
}

HRESULT DeviceServicesContext::QueryInterface(REFIID riid, void** object) {
  if (!object) return E_POINTER;
  *object = nullptr;
  if (riid == IID_IUnknown || riid == IID_IMbnDeviceServicesContext)
    return Give(static_cast<IMbnDeviceServicesContext*>(this), object);
  return E_NOINTERFACE;
}

HRESULT DeviceServicesContext::GetDeviceService(LPCWSTR deviceServiceID, IMbnDeviceService** service) {
  if (!service) return E_POINTER;
  *service = nullptr;
  if (!deviceServiceID) return E_INVALIDARG;
  const auto uuid = mbim::ParseUuid(std::wstring_view(deviceServiceID));
  // Only the form of the UUID is checked here. A well-formed id the module does not know still
  // yields an object, and OpenCommandSession is where the mismatch shows.
  if (!uuid) return E_INVALIDARG;
  *service = DeviceServiceObject::Make(interfaceId_, *uuid, deviceServiceID).Detach();
  return S_OK;
}

HRESULT DeviceServicesManager::QueryInterface(REFIID riid, void** object) {
  if (!object) return E_POINTER;
  *object = nullptr;
  if (riid == IID_IUnknown || riid == IID_IMbnDeviceServicesManager)
    return Give(static_cast<IMbnDeviceServicesManager*>(this), object);
  if (riid == IID_IConnectionPointContainer) return Give(static_cast<IConnectionPointContainer*>(this), object);
  return E_NOINTERFACE;
}

HRESULT DeviceServicesManager::GetDeviceServicesContext(LPCWSTR networkInterfaceID,
                                                        IMbnDeviceServicesContext** context) {
  if (!context) return E_POINTER;
  *context = nullptr;
  if (!networkInterfaceID || !Platform::Instance().Present(networkInterfaceID)) return E_INVALIDARG;
  *context = new DeviceServicesContext(networkInterfaceID);
  return S_OK;
}

HRESULT DeviceServicesManager::FindConnectionPoint(REFIID riid, IConnectionPoint** point) {
  // Only the device service events are offered; asking for another interface gives
  // CONNECT_E_NOCONNECTION.
  return FindSharedPoint(riid, {&IID_IMbnDeviceServicesEvents}, point);
}

}  // namespace mbn::detail
