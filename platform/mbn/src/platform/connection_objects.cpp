/*
 * Answers COM calls about connections by looking up an interface id in the shared Platform.
 * ConnectionManager checks that the id is present and hands out a ConnectionObject that stores
 * just this id, so a state query resolves the endpoint anew and reads its current snapshot.
 * FindSharedPoint lets a manager expose the platform's event points while refusing the ones it
 * does not offer.
 */
#include "connection_objects.h"

#include "platform.h"

namespace mbn::detail {

HRESULT FindSharedPoint(REFIID riid, std::initializer_list<const IID*> offered, IConnectionPoint** point) {
  if (!point) return E_POINTER;
  *point = nullptr;
  for (const IID* iid : offered) {
    if (*iid != riid) continue;
    EventPoint* p = Platform::Instance().Point(riid);
    if (!p) break;
    // The caller receives a reference of its own and has to release it.
    p->AddRef();
    *point = p;
    return S_OK;
  }
  return CONNECT_E_NOCONNECTION;
}

// A new object starts with a count of 1. That first reference is the one GetConnection detaches
// and passes to its caller, so no AddRef is needed on the way.
ComPtr<ConnectionObject> ConnectionObject::Make(std::wstring id) {
  return ComPtr<ConnectionObject>::Adopt(new ConnectionObject(std::move(id)));
}

HRESULT ConnectionObject::QueryInterface(REFIID riid, void** object) {
  if (!object) return E_POINTER;
  *object = nullptr;
  if (riid == IID_IUnknown || riid == IID_IMbnConnection) return Give(static_cast<IMbnConnection*>(this), object);
  return E_NOINTERFACE;
}

HRESULT ConnectionObject::get_ConnectionID(BSTR* id) {
  if (!id) return E_POINTER;
  *id = SysAllocString(id_.c_str());
  return S_OK;
}

// A connection goes by the id of its interface, so both getters give the same string.
HRESULT ConnectionObject::get_InterfaceID(BSTR* id) { return get_ConnectionID(id); }

HRESULT ConnectionObject::GetConnectionState(MBN_ACTIVATION_STATE* state, BSTR* profileName) {
  if (!state) return E_POINTER;
  // The profile name is optional. It is cleared before the endpoint is resolved, so it is null on
  // failure too.
  if (profileName) *profileName = nullptr;
  std::shared_ptr<MbimEndpoint> endpoint;
  if (HRESULT hr = Platform::Instance().Resolve(id_, &endpoint); FAILED(hr)) return hr;
  const auto s = endpoint->Snapshot();
  // Until a connect state has been reported the caller gets E_PENDING and *state is not written.
  if (!s.connect) return E_PENDING;
  *state = static_cast<MBN_ACTIVATION_STATE>(s.connect->activationState);
  return S_OK;
}

HRESULT ConnectionManager::QueryInterface(REFIID riid, void** object) {
  if (!object) return E_POINTER;
  *object = nullptr;
  if (riid == IID_IUnknown || riid == IID_IMbnConnectionManager)
    return Give(static_cast<IMbnConnectionManager*>(this), object);
  if (riid == IID_IConnectionPointContainer) return Give(static_cast<IConnectionPointContainer*>(this), object);
  return E_NOINTERFACE;
}

HRESULT ConnectionManager::GetConnection(LPCWSTR connectionID, IMbnConnection** connection) {
  if (!connection) return E_POINTER;
  *connection = nullptr;
  if (!connectionID || !Platform::Instance().Present(connectionID)) return E_INVALIDARG;
  *connection = ConnectionObject::Make(connectionID).Detach();
  return S_OK;
}

HRESULT ConnectionManager::FindConnectionPoint(REFIID riid, IConnectionPoint** point) {
  return FindSharedPoint(riid, {&IID_IMbnConnectionManagerEvents, &IID_IMbnConnectionEvents}, point);
}

HRESULT ConnectionProfileManager::QueryInterface(REFIID riid, void** object) {
  if (!object) return E_POINTER;
  *object = nullptr;
  if (riid == IID_IUnknown || riid == IID_IMbnConnectionProfileManager)
    return Give(static_cast<IMbnConnectionProfileManager*>(this), object);
  return E_NOINTERFACE;
}

}  // namespace mbn::detail
