// Device-change notifications for windows and services: WM_DEVICECHANGE with
// DBT_* events and DEV_BROADCAST_* records, raised from changes of the host's
// device table.
//
// This layer does not deliver to windows or services itself: the window
// layer and the service control layer install a sink that gets each event
// for a recipient and hands it over (a window gets WM_DEVICECHANGE with the
// event as wParam and the record as lParam; a service's control handler gets
// SERVICE_CONTROL_DEVICEEVENT with the event type and the record). Sinks run
// on the layer's notification thread, one event at a time, without locks of
// this layer held; a record lives for the call only.
//
// A registration gets DBT_DEVICEARRIVAL / DBT_DEVICEREMOVECOMPLETE with a
// DEV_BROADCAST_DEVICEINTERFACE_W record for every interface of its class
// (or of any class with DEVICE_NOTIFY_ALL_INTERFACE_CLASSES) that becomes
// active or inactive, removals first. A window recipient also gets, once per
// window, what every top-level window is told: DEV_BROADCAST_PORT_W records
// for COM ports that come and go and DBT_DEVNODES_CHANGED (no record) after
// each change of the table.
#pragma once

#include <functional>

#include "win32/types.h"
#include "win32/window_messages.h"  // WM_DEVICECHANGE

constexpr WPARAM DBT_DEVNODES_CHANGED = 0x0007;
constexpr WPARAM DBT_DEVICEARRIVAL = 0x8000;
constexpr WPARAM DBT_DEVICEREMOVECOMPLETE = 0x8004;

constexpr DWORD DBT_DEVTYP_OEM = 0x00000000;
constexpr DWORD DBT_DEVTYP_VOLUME = 0x00000002;
constexpr DWORD DBT_DEVTYP_PORT = 0x00000003;
constexpr DWORD DBT_DEVTYP_DEVICEINTERFACE = 0x00000005;
constexpr DWORD DBT_DEVTYP_HANDLE = 0x00000006;

struct DEV_BROADCAST_HDR {
  DWORD dbch_size;
  DWORD dbch_devicetype;
  DWORD dbch_reserved;
};
using PDEV_BROADCAST_HDR = DEV_BROADCAST_HDR*;

struct DEV_BROADCAST_DEVICEINTERFACE_W {
  DWORD dbcc_size;
  DWORD dbcc_devicetype;
  DWORD dbcc_reserved;
  GUID dbcc_classguid;
  wchar_t dbcc_name[1];
};
using PDEV_BROADCAST_DEVICEINTERFACE_W = DEV_BROADCAST_DEVICEINTERFACE_W*;
using DEV_BROADCAST_DEVICEINTERFACE = DEV_BROADCAST_DEVICEINTERFACE_W;
using PDEV_BROADCAST_DEVICEINTERFACE = PDEV_BROADCAST_DEVICEINTERFACE_W;

struct DEV_BROADCAST_PORT_W {
  DWORD dbcp_size;
  DWORD dbcp_devicetype;
  DWORD dbcp_reserved;
  wchar_t dbcp_name[1];
};
using PDEV_BROADCAST_PORT_W = DEV_BROADCAST_PORT_W*;
using DEV_BROADCAST_PORT = DEV_BROADCAST_PORT_W;
using PDEV_BROADCAST_PORT = PDEV_BROADCAST_PORT_W;

constexpr DWORD DEVICE_NOTIFY_WINDOW_HANDLE = 0x00000000;
constexpr DWORD DEVICE_NOTIFY_SERVICE_HANDLE = 0x00000001;
constexpr DWORD DEVICE_NOTIFY_ALL_INTERFACE_CLASSES = 0x00000004;

// `filter` is a DEV_BROADCAST_DEVICEINTERFACE_W (dbcc_size at least its size,
// dbcc_devicetype DBT_DEVTYP_DEVICEINTERFACE); `recipient` a window or a
// service status handle, as `flags` says. Handle filters are not offered
// (ERROR_NOT_SUPPORTED). Returns null with the last error set on failure.
HDEVNOTIFY RegisterDeviceNotificationW(HANDLE recipient, LPVOID filter, DWORD flags);
inline HDEVNOTIFY RegisterDeviceNotification(HANDLE recipient, LPVOID filter, DWORD flags) {
  return RegisterDeviceNotificationW(recipient, filter, flags);
}
// Returns once nothing is being delivered for the registration any more (a
// call from inside the sink returns at once).
BOOL UnregisterDeviceNotification(HDEVNOTIFY handle);

namespace win32::devices {

// The control code under which a service's handler gets device events.
constexpr DWORD kServiceControlDeviceEvent = 0x0000000B;

// (recipient, message, event, record): the message is WM_DEVICECHANGE for a
// window and kServiceControlDeviceEvent for a service; the event is a DBT_*
// value; the record is null for DBT_DEVNODES_CHANGED.
using DeviceNotifySink = std::function<void(HANDLE recipient, UINT msg, WPARAM event, const void* record)>;

// Installs (or, with an empty function, removes) the sink for window
// recipients and for service recipients. Without a sink, events for those
// recipients are dropped; a delivery already under way ends with the old sink.
void SetWindowNotifySink(DeviceNotifySink sink);
void SetServiceNotifySink(DeviceNotifySink sink);

}  // namespace win32::devices
