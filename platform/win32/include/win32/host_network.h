// The host's network facts, beside the other facts in <root>/facts.ini:
//   [Network]
//   Offline=1              every URL download of the host fails at once and
//                          every echo of the ping stand-in goes unanswered
//   [NetworkRoutes]
//   www.example.com=127.0.0.1:8080   downloads from that host go to the
//                                    address and port instead
// Online with no routes is the default. `kt590-host net ...` sets them.
#pragma once

#include <map>
#include <optional>
#include <string>

namespace win32::host {

bool HostOffline();
// The address:port that downloads from `host` go to, when a route names it
// (host names compare without regard to letter case).
std::optional<std::string> RouteFor(const std::string& host);
std::map<std::string, std::string> Routes();

// Changes the facts file (one writer at a time); false when it cannot be
// written.
bool SetHostOffline(bool offline);
bool SetRoute(const std::string& host, const std::string& addressAndPort);

}  // namespace win32::host
