/*
 * Answers the module's own MBIM services: the AT tunnel, the two port switches, the
 * firmware-update boot mode and the tools. Handle picks the service by UUID, and each handler
 * checks the CID, message type and payload size itself before acting. Settings go into the shared
 * module state; setting the debug ports or the boot mode also runs a callback, if one is set. A
 * payload refused as invalid leaves the state as it was.
 */
#include "extension_services.h"

#include <algorithm>
#include <cstring>
#include <ctime>
#include <string>

#include "mbn/mbim_message.h"
#include "mbn/mbim_status.h"

namespace sim {

const mbim::Uuid kAtTunnelService = *mbim::ParseUuid("DA138C64-6515-4893-92B2-A1E1CA7C81CA");
const mbim::Uuid kTracePortService = *mbim::ParseUuid("59a7f323-fe5a-4301-b185-b8ea9e6167b7");
const mbim::Uuid kUsbProfileService = *mbim::ParseUuid("fa142322-166b-4fd9-89f0-99be90ae8e3d");
const mbim::Uuid kFirmwareUpdateService = *mbim::ParseUuid("0ED374CB-F835-4474-BC11-3B3FD76F5641");
const mbim::Uuid kToolsService = *mbim::ParseUuid("4ADA4962-B988-46C3-87A7-97F20F994ABB");

namespace {

constexpr std::size_t kTunnelPayload = 1024;
constexpr std::size_t kTunnelText = 512;
constexpr std::size_t kDipcItemSize = 32;
constexpr std::size_t kDipcNameSize = 28;
const char* const kDipcNames[] = {"dual_ipc_mode",       "ap_logging_interface", "md_logging_interface",
                                  "md_at_interface",     "ap_pcie_port_config",  "md_pcie_port_config"};

ExtensionAnswer Status(std::uint32_t s) { return {s, {}}; }
ExtensionAnswer Invalid() { return Status(mbim::kStatusInvalidParameters); }
ExtensionAnswer Unsupported() { return Status(mbim::kStatusNoDeviceSupport); }

mbim::Bytes Words(std::initializer_list<std::uint32_t> words) {
  mbim::Bytes out;
  mbim::ByteWriter w(out);
  for (auto v : words) w.U32(v);
  return out;
}

bool ValidTime(std::uint32_t y, std::uint32_t mo, std::uint32_t d, std::uint32_t h, std::uint32_t mi,
               std::uint32_t s) {
  // The month is checked before it indexes kDays below. Values are refused here because timegm
  // would otherwise carry them over, turning 31 April into 1 May.
  if (y < 1980 || y > 2099 || mo < 1 || mo > 12 || d < 1 || h > 23 || mi > 59 || s > 59) return false;
  static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // 29 February 2000 passes by the 400-year rule, while 29 February 2023 fails.
  const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
  return d <= static_cast<std::uint32_t>(kDays[mo - 1] + (mo == 2 && leap ? 1 : 0));
}

}  // namespace

// A new service has to be added here, in Elements and in Handle, or the three disagree about what
// is supported.
bool ExtensionServices::Handles(const mbim::Uuid& s) const {
  return s == kAtTunnelService || s == kTracePortService || s == kUsbProfileService || s == kFirmwareUpdateService ||
         s == kToolsService;
}

// The last list of each entry holds the CIDs, and must match those the handlers below accept.
std::vector<mbim::DeviceServiceElement> ExtensionServices::Elements() {
  return {{kAtTunnelService, 0, 0, {1}},
          {kTracePortService, 0, 0, {1}},
          {kUsbProfileService, 0, 0, {1}},
          {kFirmwareUpdateService, 0, 0, {1}},
          {kToolsService, 0, 0, {1, 2, 8}}};
}

ExtensionAnswer ExtensionServices::Handle(const mbim::Uuid& s, std::uint32_t cid, std::uint32_t type,
                                          const mbim::Bytes& info) {
  if (s == kAtTunnelService) return AtTunnel(cid, type, info);
  // Both switch services share one handler; the flag selects which mask of the state it works on.
  if (s == kTracePortService) return PortSwitch(false, cid, type, info);
  if (s == kUsbProfileService) return PortSwitch(true, cid, type, info);
  if (s == kFirmwareUpdateService) return FirmwareUpdate(cid, type, info);
  if (s == kToolsService) return Tools(cid, type, info);
  return Unsupported();
}

ExtensionAnswer ExtensionServices::AtTunnel(std::uint32_t cid, std::uint32_t type, const mbim::Bytes& info) {
  if (cid != 1 || type != mbim::kSet) return Unsupported();
  if (info.size() != kTunnelPayload) return Invalid();
  // The command ends at the first zero within the first 512 bytes. A text that fills all 512 needs
  // no terminator, as textEnd then stands at byte 512.
  const auto textEnd = std::find(info.begin(), info.begin() + kTunnelText, 0);
  if (textEnd == info.begin()) return Invalid();
  // Everything after the text up to byte 1024 must be zero, so a second text behind the terminator
  // is refused.
  if (std::any_of(textEnd, info.end(), [](std::uint8_t b) { return b != 0; })) return Invalid();
  // The engine's reply goes back with a success status even if it reports an AT error, and without
  // padding to the request's size.
  const std::string reply = at_.Answer(std::string(info.begin(), textEnd));
  return {mbim::kStatusSuccess, mbim::Bytes(reply.begin(), reply.end())};
}

ExtensionAnswer ExtensionServices::PortSwitch(bool usb, std::uint32_t cid, std::uint32_t type,
                                              const mbim::Bytes& info) {
  if (cid != 1) return Unsupported();
  if (info.size() != 8) return Invalid();
  mbim::ByteReader r(info);
  const std::uint32_t ports = r.U32();
  const std::uint32_t status = r.U32();
  // This runs before the type is looked at, so a query must also carry a status word of 0 or 1,
  // though its value is then unused.
  if (ports == 0 || (ports & ~kAllDebugPorts) || status > 1) return Invalid();
  std::uint32_t& mask = usb ? state_.usbProfile : state_.debugPorts;
  // A query for several ports reports 1 only if all of them are on: with mask 3, asking for 5
  // gives 0.
  if (type == mbim::kQuery) return {mbim::kStatusSuccess, Words({ports, (mask & ports) == ports ? 1u : 0u})};
  if (type != mbim::kSet) return Unsupported();
  // Other ports keep their bits: with mask 3 and ports 6, switching on gives 7 and switching off
  // gives 1.
  mask = status ? (mask | ports) : (mask & ~ports);
  // Only the debug-port mask is announced at once; a new USB profile is just stored here.
  if (!usb && onDebugPortsChanged) onDebugPortsChanged(mask);
  return Status(mbim::kStatusSuccess);
}

ExtensionAnswer ExtensionServices::FirmwareUpdate(std::uint32_t cid, std::uint32_t type, const mbim::Bytes& info) {
  if (cid != 1 || type != mbim::kSet) return Unsupported();
  if (info.size() != 8) return Invalid();
  mbim::ByteReader r(info);
  const std::uint32_t mode = r.U32();
  const std::uint32_t timeout = r.U32();
  if (mode != 0 && mode != 1 && mode != 3) return Invalid();
  // The state is written before the callback runs, so a callback that reads it finds the new mode
  // and timeout.
  state_.bootMode = mode;
  state_.bootTimeout = timeout;
  if (onBootMode) onBootMode(mode, timeout);
  return Status(mbim::kStatusSuccess);
}

ExtensionAnswer ExtensionServices::Tools(std::uint32_t cid, std::uint32_t type, const mbim::Bytes& info) {
  mbim::ByteReader r(info);
  if (cid == 1 && type == mbim::kQuery) {
    if (!info.empty()) return Invalid();
    // The module's clock is kept as an offset from the host's, so it runs on between calls without
    // a timer.
    const std::time_t now = std::time(nullptr) + static_cast<std::time_t>(state_.clockOffsetSeconds);
    std::tm tm{};
    ::gmtime_r(&now, &tm);
    return {mbim::kStatusSuccess,
            Words({static_cast<std::uint32_t>(tm.tm_year + 1900), static_cast<std::uint32_t>(tm.tm_mon + 1),
                   static_cast<std::uint32_t>(tm.tm_mday), static_cast<std::uint32_t>(tm.tm_hour),
                   static_cast<std::uint32_t>(tm.tm_min), static_cast<std::uint32_t>(tm.tm_sec)})};
  }
  if (cid == 1 && type == mbim::kSet) {
    if (info.size() != 24) return Invalid();
    std::uint32_t v[6];
    for (auto& x : v) x = r.U32();
    if (!ValidTime(v[0], v[1], v[2], v[3], v[4], v[5])) return Invalid();
    std::tm tm{};
    tm.tm_year = static_cast<int>(v[0]) - 1900;
    tm.tm_mon = static_cast<int>(v[1]) - 1;
    tm.tm_mday = static_cast<int>(v[2]);
    tm.tm_hour = static_cast<int>(v[3]);
    tm.tm_min = static_cast<int>(v[4]);
    tm.tm_sec = static_cast<int>(v[5]);
    // timegm reads the fields as UTC, matching gmtime_r in the query. Setting 4600 when the host
    // is at 1000 stores 3600, and a query at 1010 then gives 4610.
    state_.clockOffsetSeconds = static_cast<long long>(::timegm(&tm)) - static_cast<long long>(std::time(nullptr));
    return Status(mbim::kStatusSuccess);
  }
  if (cid == 2 && type == mbim::kSet) {
    const std::uint32_t count = r.U32();
    // The count is bounded before it enters the size sum and the loop. Two items need exactly 4 +
    // 2 * 32 = 68 bytes.
    if (!r.ok() || count > state_.dualIpc.size() || info.size() != 4 + kDipcItemSize * count) return Invalid();
    // Items are gathered aside so that a bad one midway leaves the old settings whole. Slots past
    // the count end up empty, and a count of 0 clears them all.
    std::array<DualIpcItem, 6> items{};
    for (std::uint32_t i = 0; i < count; ++i) {
      const std::uint8_t* item = info.data() + 4 + kDipcItemSize * i;
      const auto* nul = static_cast<const std::uint8_t*>(std::memchr(item, 0, kDipcNameSize));
      // The zero must lie within the 28 name bytes, which limits a name to 27 characters.
      if (!nul) return Invalid();
      const std::string name(reinterpret_cast<const char*>(item), static_cast<std::size_t>(nul - item));
      if (std::none_of(std::begin(kDipcNames), std::end(kDipcNames), [&](const char* n) { return name == n; }))
        return Invalid();
      // The value is the four bytes behind the name field, at offset 28 of the item.
      items[i] = {name, mbim::ReadU32At(item + kDipcNameSize)};
    }
    state_.dualIpc = items;
    state_.dualIpcCount = count;
    return Status(mbim::kStatusSuccess);
  }
  if (cid == 8) {
    const std::uint32_t command = r.U32();
    // The command indexes traceLevels, so it is checked before either branch uses it.
    if (!r.ok() || command >= state_.traceLevels.size()) return Invalid();
    if (type == mbim::kQuery) {
      if (info.size() != 4) return Invalid();
      return {mbim::kStatusSuccess, Words({command, state_.traceLevels[command]})};
    }
    if (type != mbim::kSet) return Unsupported();
    if (info.size() != 8) return Invalid();
    // The reader already stands past the command, so this takes the second word as the level.
    state_.traceLevels[command] = r.U32();
    return Status(mbim::kStatusSuccess);
  }
  return Unsupported();
}

}  // namespace sim
