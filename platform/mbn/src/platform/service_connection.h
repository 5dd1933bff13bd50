// The way to the host's Mobile Broadband service, the only user of the MBIM
// devices: a connected socket on which the service relays one function's
// MBIM messages. The service is part of the host, kt590-mbnsvc in its
// C:\Windows\System32; it is started when it does not run yet, with its
// standard streams on /dev/null, no descriptor of this process and a session
// of its own, so that it never holds what this process's caller waits on.
//
// The protocol: the client sends "KT590MBN <function id>\n" (the interface
// id the device table lists, UTF-8; an empty id takes the table's first
// function); the service answers "OK\n" once the function is open, or
// "ERROR <why>\n" and closes; MBIM messages follow in both directions.
#pragma once

#include <chrono>
#include <string>

namespace mbn::detail {

// How long a client waits for the service's answer to its first line: the
// service's own wait for the function's OPEN_DONE and some margin.
inline constexpr std::chrono::milliseconds kServiceAnswerTimeout{5000};

// A non-blocking socket to the service for the function `functionId`, or -1
// with why in `error` (the service cannot be reached or started, or refused).
int ConnectToService(const std::string& functionId, std::string* error);

}  // namespace mbn::detail
