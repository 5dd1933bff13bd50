// The simulator's device-table rows by the names the orders take (drop,
// restore, problem, driver), and the driver versions its rows carry: the
// network adapter, the GNSS port and the other ports each have their own, so
// that a reader can tell whose version it published.
#pragma once

namespace sim {

// Rows without a pty of their own; the AT, GNSS and META ports go by their
// port keys ("at", "gnss", "meta") and the debug ports by theirs
// ("debug-at" ... "debug-gnsstest").
inline constexpr const char* kAdapterRow = "pcie";
inline constexpr const char* kFlashRow = "flash";

inline constexpr const char* kAdapterDriverVersion = "3.2.1.7";
inline constexpr const char* kGnssPortDriverVersion = "2.4.0.11";
inline constexpr const char* kPortDriverVersion = "1.0.2.14";

}  // namespace sim
