// The service's Mobile Broadband client: the managers, the one event sink,
// the connected interface with its parts and device-services context, the
// completion events and the sink's advices on the eight event interfaces.
//
// Connecting, disconnecting, initialising and every device-service command
// run under one client lock (MbnClientLock), so two callers never mix their
// steps; the interface pointers are read through holders that give each
// reader its own reference, so the state reads may run at any time, also on
// the sink's threads, without that lock.
#pragma once

#include <atomic>
#include <mutex>

#include "mbn/connection_point.h"
#include "mbn/mbn_events.h"
#include "service/MbnComHolder.h"
#include "service/MbnExports.h"
#include "win32/types.h"

class CMbnSinks;

extern std::atomic<int> bInitialied;
extern std::atomic<int> bInterfaceConnected;
extern CMbnSinks* g_CMbnSinks;

extern MbnComHolder<IMbnInterfaceManager> g_InterfaceMgr;
extern MbnComHolder<IMbnConnectionManager> g_MbnConnectionMgr;
extern MbnComHolder<IMbnConnectionProfileManager> g_MbnConnectionProfileMgr;
extern MbnComHolder<IMbnDeviceServicesManager> g_MbnDeviceServicesManager;
extern MbnComHolder<IMbnDeviceServicesContext> g_MbnDeviceServicesContext;
extern MbnComHolder<IMbnInterface> g_MbnInterface;
extern MbnComHolder<IMbnSignal> g_MbnSignal;
extern MbnComHolder<IMbnRegistration> g_MbnRegistration;
extern MbnComHolder<IMbnRadio> g_MbnRadio;
extern MbnComHolder<IMbnConnection> g_MbnConnection;
extern MbnComHolder<IMbnDeviceService> g_MbnDeviceService;

extern std::atomic<HRESULT> g_MbnStatus;
// Written under the client lock; readers outside it take a copy with
// CurrentInterfaceId().
extern WCHAR g_CurrentInterfaceId[64];
std::wstring CurrentInterfaceId();

// The completion events (auto-reset, unnamed); null while not created.
extern std::atomic<HANDLE> g_hQueryEvent;
extern std::atomic<HANDLE> g_hOpenSessionEvent;
extern std::atomic<HANDLE> g_hCloseSessionEvent;
extern std::atomic<HANDLE> g_hSetEvent;
extern std::atomic<HANDLE> g_hRadioEvent;
extern std::atomic<HANDLE> g_hConnectEvent;

std::recursive_mutex& MbnClientLock();

HRESULT InitRegisterMBIMInterface();
void DeInitRegisterMBIMInterface();
HRESULT DetectMbInterface();
HRESULT ConnectMBIMInterface();
int ConnectMBIMInterfaceOnce();
HRESULT CreateGlobalEvent();
void CleanUpAllEvents();
void CleanUpGlobalValues();
// GUIDs of the interfaces in the array (new[]'d; the caller deletes[]).
HRESULT InterfaceCopyArray(GUID** out, SAFEARRAY* interfaces, ULONG* count);
int InterfaceAddRemoveEventCallback(void* unused, int added);

// Single-manager helpers.
HRESULT InitInterfaceMgr();
HRESULT InitConnectionMgr();
HRESULT InitConnectionProfileMgr();
HRESULT InitDeviceServicesMgr();
void ReleaseConnectionMgr();
void ReleaseConnectionProfileMgr();
void ReleaseInterfaceMgr();
void ReleaseDeviceServicesMgr();

// A wait's result as an HRESULT: 0x80070000 | (c & 0xFFFF) for a positive c.
HRESULT HResultFromWait(DWORD waitResult);
