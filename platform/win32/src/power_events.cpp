/*
 * Converts power events to and from the text lines of the host event channel. Each line is a
 * keyword followed by its values, separated by spaces. The line builders write numbers in decimal,
 * and Parse turns such lines back into events. CurrentDisplayState replays the channel file
 * through Parse to find the latest display value.
 */
#include "win32/power_events.h"

#include <charconv>
#include <fstream>
#include <vector>

#include "win32/devguid.h"
#include "win32/host_events.h"
#include "win32/power_notify.h"

namespace win32::power_events {

namespace {

// Runs of spaces yield no empty words. The views point into the line, which must outlive them.
std::vector<std::string_view> Words(std::string_view line) {
  std::vector<std::string_view> words;
  for (std::size_t pos = 0; pos < line.size();) {
    const std::size_t start = line.find_first_not_of(' ', pos);
    if (start == std::string_view::npos) break;
    const std::size_t end = std::min(line.find(' ', start), line.size());
    words.push_back(line.substr(start, end - start));
    pos = end;
  }
  return words;
}

}  // namespace

// Accepts decimal, or hexadecimal after 0x: "0x1F" gives 31.
std::optional<DWORD> NumberFromText(std::string_view text) {
  int base = 10;
  if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    text.remove_prefix(2);
    base = 16;
  }
  DWORD n = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), n, base);
  // The whole text must be a number that fits a DWORD, so "12a", "-1" and a bare "0x" are refused.
  if (text.empty() || ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return n;
}

std::optional<ULONG> PowerTypeFromName(std::string_view name) {
  static const std::pair<std::string_view, ULONG> kNames[] = {
      {"suspend", PBT_APMSUSPEND},
      {"standby", PBT_APMSTANDBY},
      {"resume-suspend", PBT_APMRESUMESUSPEND},
      {"resume-standby", PBT_APMRESUMESTANDBY},
      {"resume-auto", PBT_APMRESUMEAUTOMATIC},
  };
  for (const auto& [text, type] : kNames)
    if (name == text) return type;
  // A type without a name here can still be given as a number.
  return NumberFromText(name);
}

std::optional<DWORD> DisplayValueFromName(std::string_view name) {
  if (name == "off") return 0u;
  if (name == "on") return 1u;
  return NumberFromText(name);
}

std::string PowerLine(ULONG type) { return "power " + std::to_string(type); }

std::string DisplayLine(DWORD value) { return "display " + std::to_string(value); }

std::string SettingLine(const GUID& setting, DWORD value) {
  return "setting " + FormatGuid(setting) + " " + std::to_string(value);
}

// Keyword and word count must both fit; anything else gives no event. A power line keeps the
// default kind.
std::optional<PowerEvent> Parse(std::string_view line) {
  const auto w = Words(line);
  PowerEvent e;
  if (w.size() == 2 && w[0] == "power") {
    const auto type = NumberFromText(w[1]);
    if (!type) return std::nullopt;
    e.type = *type;
    return e;
  }
  // Both remaining forms are settings; "display 0" is short for a setting line with the monitor
  // GUID.
  e.kind = PowerEvent::Kind::Setting;
  if (w.size() == 2 && w[0] == "display") {
    const auto value = NumberFromText(w[1]);
    if (!value) return std::nullopt;
    e.setting = GUID_MONITOR_POWER_ON;
    e.value = *value;
    return e;
  }
  if (w.size() == 3 && w[0] == "setting") {
    const auto guid = ParseGuid(w[1]);
    const auto value = NumberFromText(w[2]);
    if (!guid || !value) return std::nullopt;
    e.setting = *guid;
    e.value = *value;
    return e;
  }
  return std::nullopt;
}

// The last matching line wins, in either form. With no such line, or no readable file, the display
// counts as on.
DWORD CurrentDisplayState() {
  DWORD state = 1;
  std::ifstream in(host_events::ChannelPath());
  for (std::string line; std::getline(in, line);) {
    const auto e = Parse(line);
    if (e && e->kind == PowerEvent::Kind::Setting && e->setting == GUID_MONITOR_POWER_ON) state = e->value;
  }
  return state;
}

}  // namespace win32::power_events
