// Finding a serial port's tty in the device table, by COM name or by the
// device-interface path of a port row.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace serial::detail {

// n for "COMn", "COMn:" or "\\.\COMn" (any letter case, n from 1, no leading zero);
// none for any other name.
std::optional<int> ParseComName(std::wstring_view name);

// The tty of the present row for COM<comNumber>; empty when there is none.
std::string PortTty(int comNumber);

// The tty of the present serial-port row (a row with a tty) that lists `path`
// among its device interfaces (letter case ignored); empty when there is none.
std::string InterfaceTty(std::wstring_view path);

}  // namespace serial::detail
