/*
 * Answers the two extra device services from the AT interpreter and the shared modem state.
 * Handles and Elements say which services exist at the moment, and Handle carries out one command
 * on them. The state is read at each call, so withdrawing the AT service works at once.
 */
#include "workbench_services.h"

#include <algorithm>
#include <string>

#include "mbn/mbim_bytes.h"
#include "mbn/mbim_message.h"
#include "mbn/mbim_status.h"

namespace sim {

const mbim::Uuid kAtDeviceService = *mbim::ParseUuid("ffffffff-abca-4b11-a4e2-f2fc87f94488");
const mbim::Uuid kDeviceModeService = *mbim::ParseUuid("613A2C9F-7579-4BE2-BF30-94DC8FE47B1C");

namespace {

constexpr std::uint32_t kAtCommandCid = 1;
constexpr std::uint32_t kDeviceModeCid = 3;
// The longest command text the service takes.
constexpr std::size_t kMaxCommandText = 2048;

ExtensionAnswer Status(std::uint32_t s) { return {s, {}}; }

}  // namespace

bool WorkbenchServices::Handles(const mbim::Uuid& s) const {
  // The same offered test stands in all three methods; they must agree, or a service would be
  // listed but refused.
  return (s == kAtDeviceService && state_.atServiceOffered) || s == kDeviceModeService;
}

std::vector<mbim::DeviceServiceElement> WorkbenchServices::Elements() const {
  std::vector<mbim::DeviceServiceElement> out;
  if (state_.atServiceOffered) out.push_back({kAtDeviceService, 0, 0, {kAtCommandCid}});
  out.push_back({kDeviceModeService, 0, 0, {kDeviceModeCid}});
  return out;
}

ExtensionAnswer WorkbenchServices::Handle(const mbim::Uuid& s, std::uint32_t cid, std::uint32_t type,
                                          const mbim::Bytes& info) {
  if (s == kAtDeviceService && state_.atServiceOffered) {
    // The CID and type are judged before the data, so a wrong CID gets this status whatever its
    // payload.
    if (cid != kAtCommandCid || type != mbim::kSet) return Status(mbim::kStatusNoDeviceSupport);
    // The text ends at its zero; one is required, and nothing may follow it.
    const auto zero = std::find(info.begin(), info.end(), 0);
    // "AT" with its zero passes as 3 bytes; a lone zero, a missing one, or "AT", zero, "X" is
    // refused. The + 1 leaves room for the zero beside the longest text.
    if (zero == info.end() || zero == info.begin() || zero + 1 != info.end() || info.size() > kMaxCommandText + 1)
      return Status(mbim::kStatusInvalidParameters);
    const std::string reply = at_.Answer(std::string(info.begin(), zero));
    // The answer is a text with its zero, as the command was.
    mbim::Bytes out(reply.begin(), reply.end());
    out.push_back(0);
    return {mbim::kStatusSuccess, std::move(out)};
  }
  if (s == kDeviceModeService) {
    if (cid != kDeviceModeCid || type != mbim::kQuery) return Status(mbim::kStatusNoDeviceSupport);
    // A query carries no data, so any payload is an invalid parameter.
    if (!info.empty()) return Status(mbim::kStatusInvalidParameters);
    mbim::Bytes out;
    mbim::ByteWriter w(out);
    for (std::uint32_t v : state_.deviceMode) w.U32(v);
    return {mbim::kStatusSuccess, std::move(out)};
  }
  return Status(mbim::kStatusNoDeviceSupport);
}

}  // namespace sim
