// The ping check's reading of its output and its view of a target: any bytes
// as ping.txt, and any text as PingDetectLink. The answer never depends on
// bytes past the read bound, a success always has a line naming one or two
// replies, and an accepted link escapes to itself while a refused one never
// shows a raw control character.
#include <cstdint>
#include <string>

#include "service/ScenarioDetectors.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size < kPingOutputMaxBytes ? size : kPingOutputMaxBytes);
  const bool ok = PingOutputSucceeded(bytes);
  const bool named = bytes.find("Received = 2") != std::string::npos || bytes.find("Received = 1") != std::string::npos;
  if (ok && !named) __builtin_trap();

  std::wstring link;
  for (std::size_t i = 0; i + 1 < size && link.size() < 600; i += 2)
    link += static_cast<wchar_t>(data[i] | (data[i + 1] << 8));
  std::string why;
  const bool accepted = PingLinkAcceptable(link, &why);
  const std::wstring shown = EscapedPingLink(link);
  for (wchar_t c : shown)
    if (c < 0x20 || c == 0x7F) __builtin_trap();
  if (accepted && (shown != link || why.size() != 0)) __builtin_trap();
  if (!accepted && why.empty()) __builtin_trap();
  return 0;
}
