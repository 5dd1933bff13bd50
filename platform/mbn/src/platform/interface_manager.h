// The interface manager: the present Mobile Broadband interfaces and the
// points of the interface, registration, signal, radio and interface-manager
// events.
#pragma once

#include "com_object.h"
#include "mbn/connection_point.h"
#include "mbn/mbn_interfaces.h"

namespace mbn::detail {

class InterfaceManager final : public ComObject<IMbnInterfaceManager, IConnectionPointContainer> {
 public:
  HRESULT QueryInterface(REFIID riid, void** object) override;
  HRESULT GetInterface(LPCWSTR interfaceID, IMbnInterface** mbnInterface) override;
  HRESULT GetInterfaces(SAFEARRAY** interfaces) override;
  HRESULT FindConnectionPoint(REFIID riid, IConnectionPoint** point) override;
};

}  // namespace mbn::detail
