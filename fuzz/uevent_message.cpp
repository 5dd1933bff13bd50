// The kernel's device events as the machine's device table follows them:
// any datagram parses or is refused without reading past its end, a parsed
// event keeps its bounds, and parsing its own form again gives the same
// event.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "uevent_reader.h"

namespace dev = win32::devices::detail;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // A copy of exactly the datagram's bytes: a read past them is caught.
  std::string bytes(reinterpret_cast<const char*>(data), size);
  const auto event = dev::ParseUevent(bytes.data(), bytes.size());
  if (!event) return 0;
  if (event->fields.size() > dev::kMaxUeventFields || event->action.empty() || event->devpath.empty() ||
      event->devpath.front() != '/')
    std::abort();
  (void)dev::ChangesDeviceTable(*event);
  std::string again = event->action + "@" + event->devpath;
  again.push_back('\0');
  for (const auto& [key, value] : event->fields) {
    again += key + "=" + value;
    again.push_back('\0');
  }
  if (again.size() > dev::kMaxUeventBytes) return 0;
  const auto reparsed = dev::ParseUevent(again.data(), again.size());
  if (!reparsed || reparsed->action != event->action || reparsed->devpath != event->devpath ||
      reparsed->fields != event->fields || reparsed->subsystem != event->subsystem)
    std::abort();
  return 0;
}
