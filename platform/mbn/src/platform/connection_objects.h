// The connection manager, a connection (one per interface, named by the
// interface's id) and the connection profile manager, which holds nothing.
#pragma once

#include <string>

#include "com_object.h"
#include "com/com_ptr.h"
#include "mbn/connection_point.h"
#include "mbn/mbn_interfaces.h"

namespace mbn::detail {

class ConnectionObject final : public ComObject<IMbnConnection> {
 public:
  static ComPtr<ConnectionObject> Make(std::wstring id);
  HRESULT QueryInterface(REFIID riid, void** object) override;
  HRESULT get_ConnectionID(BSTR* id) override;
  HRESULT get_InterfaceID(BSTR* id) override;
  HRESULT GetConnectionState(MBN_ACTIVATION_STATE* state, BSTR* profileName) override;

 private:
  explicit ConnectionObject(std::wstring id) : id_(std::move(id)) {}
  const std::wstring id_;
};

class ConnectionManager final : public ComObject<IMbnConnectionManager, IConnectionPointContainer> {
 public:
  HRESULT QueryInterface(REFIID riid, void** object) override;
  HRESULT GetConnection(LPCWSTR connectionID, IMbnConnection** connection) override;
  HRESULT FindConnectionPoint(REFIID riid, IConnectionPoint** point) override;
};

class ConnectionProfileManager final : public ComObject<IMbnConnectionProfileManager> {
 public:
  HRESULT QueryInterface(REFIID riid, void** object) override;
};

// Gives the platform's point for riid when it is one of `offered`.
HRESULT FindSharedPoint(REFIID riid, std::initializer_list<const IID*> offered, IConnectionPoint** point);

}  // namespace mbn::detail
