// The workbench's client of the module's MBIM device services: the AT
// service, which carries AT commands in set commands and their replies in the
// completions, and the device-mode service. One client per process; its
// state is shared by the UI thread (connecting, the start-up probe), the MBIM
// AT worker and the completion threads, and every part of it is guarded.
#pragma once

#include <atomic>

#include "mfc/cstring.h"
#include "win32/errors.h"
#include "win32/types.h"

class MbnCommandList;

// The device-mode answer: three 32-bit values, the mode first.
struct DeviceModeRecord {
  int values[3] = {0, 0, 0};
};

HRESULT InitMbnClient();
void UninitMbnClient();
HRESULT AdviseDeviceServiceEvents();
HRESULT GetFirstMbnInterface();
// Negative on failure, -1 when no service came back, else 0.
HRESULT GetAtService();
HRESULT GetDeviceModeService();
HRESULT ReleaseDeviceService();
// Sends one AT command and waits for its reply (up to 10 waits of 500 ms,
// ended early when *stopFlag becomes 1). 0 on success.
HRESULT SendAtByDeviceService(const CStringW& command, CStringW& response, const std::atomic<int>* stopFlag);
// Asks for the device mode. 0 on success with at least 12 answer bytes in
// *record; a shorter answer fails and leaves *record as it was.
HRESULT GetDeviceMode_By_Arven_UUID(DeviceModeRecord* record, const std::atomic<int>* stopFlag);

// True while the client holds a Mobile Broadband interface.
bool MbnClientHasInterface();
// Whether the interface in use is still listed (its function in the device
// table); with none in use (a failed command let it go), whether any is.
bool MbnClientInterfacePresent();
// Opens the AT service's command session and closes it again: true when the
// module offers the service.
bool AtServiceAnswers();
// The commands in flight (for tests).
MbnCommandList& MbnClientCommands();
