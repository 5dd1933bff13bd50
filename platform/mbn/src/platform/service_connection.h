// The way to the host's Mobile Broadband service: a connected socket on
// which the service relays one device's MBIM messages. The service is
// started when it does not run yet and its program can be found (the
// KT590_MBN_SERVICE variable, else kt590-mbnsvc beside this program).
#pragma once

#include <string>

namespace mbn::detail {

// A socket to the service for the device `node`, or -1 when no service can
// be reached: the caller then opens the device itself.
int ConnectToService(const std::string& node);

}  // namespace mbn::detail
