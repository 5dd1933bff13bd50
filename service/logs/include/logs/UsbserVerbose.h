// The usbser driver's "VerboseOn" registry value, which the USB verbose
// trace turns on through the interpreter's reg command. The service deletes
// it again only when its own verbose start set it (the value was absent, or
// not 1, before); it keeps that fact under its own service key, so that it
// survives a restart of the service. A value someone else set stays.
#pragma once

#include "service/Registry.h"
#include "win32/types.h"

inline constexpr const wchar_t* kUsbserParametersKey = L"SYSTEM\\CurrentControlSet\\Services\\usbser\\parameters";
inline constexpr const wchar_t* kVerboseSetByServiceValue = L"UsbserVerboseOnSet";

// Runs the reg command that sets the value, first recording whether this
// start is the one that sets it.
void UsbserVerboseOn();
// Runs the reg command that deletes the value when this service set it
// (and forgets that); otherwise logs one line with `who` and runs nothing.
// The interpreter's result, or 0 when nothing ran.
DWORD UsbserVerboseOff(const char* who);
