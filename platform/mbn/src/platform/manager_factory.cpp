/*
 * Maps four class ids to new manager objects and registers a creator for each in the COM class
 * table. The creators in the table take no class id, so each small wrapper fixes one and goes
 * through CreateManager. Registration runs during static initialization, as the initializer of a
 * global constant.
 */
#include "manager_factory.h"

#include "com/class_table.h"
#include "connection_objects.h"
#include "device_service_objects.h"
#include "interface_manager.h"

namespace mbn::detail {

IUnknown* CreateManager(const CLSID& clsid) {
  // The cast names the base that is returned; a class with several COM interfaces would convert to
  // IUnknown ambiguously.
  if (clsid == CLSID_MbnInterfaceManager) return static_cast<IMbnInterfaceManager*>(new InterfaceManager);
  if (clsid == CLSID_MbnConnectionManager) return static_cast<IMbnConnectionManager*>(new ConnectionManager);
  if (clsid == CLSID_MbnConnectionProfileManager) return new ConnectionProfileManager;
  if (clsid == CLSID_MbnDeviceServicesManager)
    return static_cast<IMbnDeviceServicesManager*>(new DeviceServicesManager);
  return nullptr;
}

namespace {

IUnknown* CreateInterfaceManager() { return CreateManager(CLSID_MbnInterfaceManager); }
IUnknown* CreateConnectionManager() { return CreateManager(CLSID_MbnConnectionManager); }
IUnknown* CreateConnectionProfileManager() { return CreateManager(CLSID_MbnConnectionProfileManager); }
IUnknown* CreateDeviceServicesManager() { return CreateManager(CLSID_MbnDeviceServicesManager); }

}  // namespace

}  // namespace mbn::detail

// The four managers join the process's class table when this object file is
// linked; the layer's link options keep it in every program that links mbn.
extern "C" {
// A namespace-scope const has internal linkage unless declared extern first; the link options need
// a visible symbol.
extern const int orvessa_mbn_com_classes;
const int orvessa_mbn_com_classes = [] {
  using namespace mbn::detail;
  RegisterComClass(CLSID_MbnInterfaceManager, CreateInterfaceManager);
  RegisterComClass(CLSID_MbnConnectionManager, CreateConnectionManager);
  RegisterComClass(CLSID_MbnConnectionProfileManager, CreateConnectionProfileManager);
  RegisterComClass(CLSID_MbnDeviceServicesManager, CreateDeviceServicesManager);
  return 4;
}();
}
