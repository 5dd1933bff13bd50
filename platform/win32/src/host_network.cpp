/*
 * Keeps a host root's offline flag and its table of host-to-address routes in the facts file.
 * Route queries parse the file anew on each call, so they see what another process has written
 * since. Both setters go through one locked read, edit and replace cycle. Host names are
 * lower-cased when stored and again when looked up.
 */
#include "win32/host_network.h"

#include <cctype>

#include "atomic_file.h"
#include "ini_document.h"
#include "win32/host.h"
#include "win32/host_facts.h"

namespace win32::host {

namespace {

constexpr std::size_t kMaxFactsBytes = 64 * 1024;

std::string Lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

win32::detail::IniDocument ReadFacts() {
  win32::detail::ReadLimits limits;
  limits.maxBytes = kMaxFactsBytes;
  const auto bytes = win32::detail::ReadWholeFile(FactsPath().string(), nullptr, limits);
  return bytes ? win32::detail::IniDocument::Parse(*bytes) : win32::detail::IniDocument();
}

template <class Edit>
bool EditFacts(Edit edit) {
  const std::string path = FactsPath().string();
  // The lock is taken before the read, because two writers starting from the same content would
  // each drop the other's change. Without it nothing is read or written.
  win32::detail::ExclusiveFileLock lock(path + ".lock", true, std::chrono::seconds(5));
  if (!lock.locked()) return false;
  win32::detail::IniDocument doc = ReadFacts();
  edit(doc);
  return win32::detail::ReplaceFileAtomically(path, doc.Serialize()) == 0;
}

}  // namespace

bool HostOffline() { return FactNumber("Network", "Offline", 0) != 0; }

std::map<std::string, std::string> Routes() {
  std::map<std::string, std::string> routes;
  const auto doc = ReadFacts();
  // An empty value counts as no route, so setting an empty address turns a route off while its key
  // stays in the file.
  for (const auto& key : doc.KeyNames("NetworkRoutes"))
    if (auto value = doc.Value("NetworkRoutes", key); value && !value->empty()) routes[Lower(key)] = *value;
  return routes;
}

std::optional<std::string> RouteFor(const std::string& host) {
  const auto routes = Routes();
  const auto it = routes.find(Lower(host));
  if (it == routes.end()) return std::nullopt;
  return it->second;
}

bool SetHostOffline(bool offline) {
  return EditFacts([&](win32::detail::IniDocument& doc) { doc.SetValue("Network", "Offline", offline ? "1" : "0"); });
}

bool SetRoute(const std::string& host, const std::string& addressAndPort) {
  return EditFacts([&](win32::detail::IniDocument& doc) { doc.SetValue("NetworkRoutes", Lower(host), addressAndPort); });
}

}  // namespace win32::host
