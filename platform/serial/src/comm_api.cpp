// The Win32 serial calls of win32/comm.h on the handles of TtyDevice objects.
#include <memory>

#include "tty_device.h"
#include "win32/comm.h"
#include "win32/errors.h"

namespace {

using serial::detail::TtyDevice;

// Finds the tty behind a handle, or returns null with the last error set: ERROR_INVALID_HANDLE for
// an unknown handle, ERROR_INVALID_FUNCTION for an object of another kind. Callers therefore just
// return FALSE. The shared pointer keeps the device object alive for the whole call, even if the
// handle is closed meanwhile.
std::shared_ptr<TtyDevice> Device(HANDLE h) {
  auto object = win32::detail::LookupHandle(h);
  if (!object) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  auto tty = std::dynamic_pointer_cast<TtyDevice>(object);
  if (!tty) SetLastError(ERROR_INVALID_FUNCTION);
  return tty;
}

// Callers use this after Device, so a bad handle is reported ahead of a null pointer.
BOOL InvalidParameter() {
  SetLastError(ERROR_INVALID_PARAMETER);
  return FALSE;
}

}  // namespace

BOOL GetCommState(HANDLE file, LPDCB dcb) {
  auto d = Device(file);
  if (!d) return FALSE;
  if (!dcb) return InvalidParameter();
  return d->GetState(*dcb) ? TRUE : FALSE;
}

BOOL SetCommState(HANDLE file, LPDCB dcb) {
  auto d = Device(file);
  if (!d) return FALSE;
  if (!dcb) return InvalidParameter();
  return d->SetState(*dcb) ? TRUE : FALSE;
}

BOOL GetCommTimeouts(HANDLE file, LPCOMMTIMEOUTS timeouts) {
  auto d = Device(file);
  if (!d) return FALSE;
  if (!timeouts) return InvalidParameter();
  *timeouts = d->Timeouts();
  return TRUE;
}

BOOL SetCommTimeouts(HANDLE file, LPCOMMTIMEOUTS timeouts) {
  auto d = Device(file);
  if (!d) return FALSE;
  if (!timeouts) return InvalidParameter();
  d->SetTimeouts(*timeouts);
  return TRUE;
}

BOOL PurgeComm(HANDLE file, DWORD flags) {
  auto d = Device(file);
  return d && d->Purge(flags) ? TRUE : FALSE;
}

BOOL EscapeCommFunction(HANDLE file, DWORD function) {
  auto d = Device(file);
  return d && d->Escape(function) ? TRUE : FALSE;
}

// The requested buffer sizes are ignored; only the handle is checked.
BOOL SetupComm(HANDLE file, DWORD, DWORD) { return Device(file) ? TRUE : FALSE; }

BOOL ClearCommError(HANDLE file, LPDWORD errors, LPCOMSTAT status) {
  auto d = Device(file);
  if (!d) return FALSE;
  // Filled locally so that a failed query leaves the caller's structure untouched. Either output
  // pointer may be null, and the error mask reported is always 0.
  COMSTAT s{};
  if (!d->QueueStatus(s)) return FALSE;
  if (errors) *errors = 0;
  if (status) *status = s;
  return TRUE;
}

BOOL GetCommModemStatus(HANDLE file, LPDWORD modemStatus) {
  auto d = Device(file);
  if (!d) return FALSE;
  if (!modemStatus) return InvalidParameter();
  return d->ModemLines(*modemStatus) ? TRUE : FALSE;
}
