/*
 * Lists the present interfaces and finds one by id, wrapping platform rows in InterfaceObjects.
 * The objects carry only the row's id, so they stay valid as COM objects after the device leaves,
 * and their getters then report what resolving the id returns.
 */
#include "interface_manager.h"

#include "connection_objects.h"
#include "interface_objects.h"
#include "platform.h"

namespace mbn::detail {

HRESULT InterfaceManager::QueryInterface(REFIID riid, void** object) {
  if (!object) return E_POINTER;
  *object = nullptr;
  if (riid == IID_IUnknown || riid == IID_IMbnInterfaceManager)
    return Give(static_cast<IMbnInterfaceManager*>(this), object);
  if (riid == IID_IConnectionPointContainer) return Give(static_cast<IConnectionPointContainer*>(this), object);
  return E_NOINTERFACE;
}

HRESULT InterfaceManager::GetInterface(LPCWSTR interfaceID, IMbnInterface** mbnInterface) {
  if (!mbnInterface) return E_POINTER;
  *mbnInterface = nullptr;
  if (!interfaceID) return E_INVALIDARG;
  for (const auto& row : Platform::Instance().Rows()) {
    // Both ids go through UpperId, so letter case does not matter. The object is made with the
    // row's spelling, not the caller's.
    if (UpperId(row.id) != UpperId(interfaceID)) continue;
    *mbnInterface = InterfaceObject::Make(row.id).Detach();
    return S_OK;
  }
  return E_INVALIDARG;
}

HRESULT InterfaceManager::GetInterfaces(SAFEARRAY** interfaces) {
  if (!interfaces) return E_POINTER;
  *interfaces = nullptr;
  const auto rows = Platform::Instance().Rows();
  // With no interface present the caller gets an empty array and S_OK, not an error.
  SAFEARRAY* array = SafeArrayCreateVector(VT_UNKNOWN, 0, static_cast<ULONG>(rows.size()));
  if (!array) return E_OUTOFMEMORY;
  for (LONG i = 0; i < static_cast<LONG>(rows.size()); ++i) {
    auto itf = InterfaceObject::Make(rows[static_cast<std::size_t>(i)].id);
    // SafeArrayPutElement adds a reference of its own for an interface pointer, so the one held by
    // itf can go at the end of each pass.
    SafeArrayPutElement(array, &i, static_cast<IMbnInterface*>(itf.get()));
  }
  *interfaces = array;
  return S_OK;
}

HRESULT InterfaceManager::FindConnectionPoint(REFIID riid, IConnectionPoint** point) {
  return FindSharedPoint(riid,
                         {&IID_IMbnInterfaceManagerEvents, &IID_IMbnInterfaceEvents, &IID_IMbnRegistrationEvents,
                          &IID_IMbnSignalEvents, &IID_IMbnRadioEvents},
                         point);
}

}  // namespace mbn::detail
