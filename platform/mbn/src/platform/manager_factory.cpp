#include "manager_factory.h"

#include "connection_objects.h"
#include "device_service_objects.h"
#include "interface_manager.h"

namespace mbn::detail {

IUnknown* CreateManager(const CLSID& clsid) {
  if (clsid == CLSID_MbnInterfaceManager) return static_cast<IMbnInterfaceManager*>(new InterfaceManager);
  if (clsid == CLSID_MbnConnectionManager) return static_cast<IMbnConnectionManager*>(new ConnectionManager);
  if (clsid == CLSID_MbnConnectionProfileManager) return new ConnectionProfileManager;
  if (clsid == CLSID_MbnDeviceServicesManager)
    return static_cast<IMbnDeviceServicesManager*>(new DeviceServicesManager);
  return nullptr;
}

}  // namespace mbn::detail
